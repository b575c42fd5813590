#pragma once
// Cropping the black bars off a picture: the rectangle a crop keeps, how "Auto" finds it, and how the
// choice of a task and of its profile become one crop filter.
//
// "Auto" looks at frames spread over the whole source and keeps the smallest rectangle that holds the
// picture of every one of them: a dark scene shows less picture than the rest and must never make the
// crop cut into a bright one. A frame that is black all over (a fade) shows no picture and does not
// count. The rectangle is widened to the multiple the encoder needs (2 for 4:2:0), never narrowed,
// and a bar thinner than a few pixels is left in place (noise at the edge, not a bar).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

struct CropRect {
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;

    bool operator==(const CropRect&) const = default;
    // "W:H:X:Y", as the crop filter takes it.
    QString text() const;
};

// The choices a task or a profile makes, as the grid shows them.
inline const QString kCropNone = QStringLiteral("None");
inline const QString kCropAuto = QStringLiteral("Auto");

// "W:H:X:Y" with a width and height above zero and corners at or after zero; nothing otherwise.
std::optional<CropRect> ParseCropRect(const QString& text);

// A crop choice as the user typed it: "None", "Auto" (any case) or a rectangle, written back as
// kCropNone, kCropAuto or "W:H:X:Y"; empty when the text is none of them.
QString NormalizeCropChoice(const QString& text);

// The "Crop" row of a task's output grid: empty while the task crops as its profile says; "None", a
// rectangle, or "Auto" with what it found, e.g. "Auto (1920:800:0:140)" or "Auto (None)".
QString CropGridText(const QString& choice, const QString& found);
// The choice a text typed into that row makes: empty (as the profile says), kCropNone, kCropAuto (any
// text that starts so, e.g. the row's own "Auto (...)") or a rectangle; false for any other text.
bool CropChoiceOfGrid(const QString& text, QString* choice);

// The picture one frame shows: its bounds, inclusive, inside a frame of width x height.
struct CropSample {
    int width = 0;
    int height = 0;
    int x1 = 0, x2 = -1, y1 = 0, y2 = -1; // x2 < x1 or y2 < y1: no picture (a black frame)

    bool hasPicture() const { return x2 >= x1 && y2 >= y1; }
};

// A bar is cut only when it is at least this thick.
constexpr int kMinCropBar = 4;
// The number of frames "Auto" looks at, and the share at either end of the source it leaves out
// (titles and credits often have a frame of their own).
constexpr int kCropSampleCount = 10;
constexpr double kCropSampleMargin = 0.02;

// The crop of these samples (see the top): nothing when no sample shows picture or the picture fills
// the frame but for bars thinner than kMinCropBar. multiple: what the width, height and corner are
// rounded to (outwards). Samples of another frame size than the first are passed over.
std::optional<CropRect> CropOfSamples(const QVector<CropSample>& samples, int multiple = 2);

// The times (seconds) to look at in a source of this length: kCropSampleCount of them, evenly spread
// between the first and last kCropSampleMargin of it. A length not known gives the start alone.
QVector<double> CropSampleTimes(double lengthSeconds);

// The encoder's arguments that measure the frames at seconds `at` of input (a few frames there) and
// print what CropSamplesOf reads.
QStringList CropMeasureArguments(const QString& input, double at);
// The samples in the console records of such a run.
QVector<CropSample> CropSamplesOf(const QStringList& records);

// The crop the profile's switches name: the "crop=" filter of its video filter chain, as a choice
// (kCropAuto or "W:H:X:Y"); empty when there is none.
QString ProfileCropChoice(const QString& switches);

// The choice that holds for a task: its own (taskChoice, when not empty), else its profile's; empty
// or kCropNone for none.
QString EffectiveCropChoice(const QString& taskChoice, const QString& switches);

// True when the task's crop is "Auto" and found is empty (not measured yet).
bool CropNeedsMeasure(const QString& taskChoice, const QString& found, const QString& switches);

// The switches with the task's crop: the profile's "crop=" filter taken out of its video chain, and the
// crop that holds (a rectangle chosen, or for "Auto" the one found) put at the front of that chain, ahead
// of every scaling. found: what "Auto" measured ("W:H:X:Y", kCropNone, or empty when not measured, which
// crops nothing). A profile without video ("-vn") gets no crop.
QString WithCrop(const QString& switches, const QString& taskChoice, const QString& found);

// The frame an encoder's arguments give when their video chain starts with a crop and changes the size no
// further (the original size kept, deinterlacing, a pixel format): the crop's width and height. Nothing
// otherwise (no crop, or a scaling that sets a size).
std::optional<CropRect> CroppedFrame(const QStringList& arguments);

// Measures one source for "Auto": runs the encoder at each sample time in turn, in the background, and
// reports the rectangle found ("W:H:X:Y"), or kCropNone when nothing is to be cut or nothing could be
// measured (no crop never cuts picture).
class AutoCropMeasure : public QObject {
    Q_OBJECT
public:
    AutoCropMeasure(const QString& encoderPath, QObject* parent = nullptr);
    ~AutoCropMeasure() override;

    // Measures input, or once the measures asked for before it have ended (a source asked for again
    // while it waits keeps its place). Each measure ends with finished().
    void start(const QString& input, double lengthSeconds);
    void stop(); // the measure that lasts and those waiting: no finished() follows
    bool isRunning() const; // a measure lasts or waits

signals:
    void finished(const QString& input, const QString& found);

private:
    void next();
    struct Impl;
    std::unique_ptr<Impl> d;
};
