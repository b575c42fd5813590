#pragma once
// A corpus of hard inputs made with the real encoder: the kinds of file that real collections hold
// and a clean test clip does not (odd sizes, 10-bit, rotation, several tracks, odd names, ...).
// Every file is tiny and one to four seconds long, so the whole corpus takes a few seconds to make.
// Some are made and then mended by hand, where the encoder would not write such a file: a sound
// track of a codec no decoder knows, the headers of a fragmented file without its fragments.

#include <QList>
#include <QString>
#include <QStringList>

// What one ffprobe call tells about a file.
struct MediaFacts {
    bool probed = false;   // ffprobe could read the file
    double seconds = -1;   // the container's duration
    QStringList types;     // codec_type of every stream, in order ("video", "audio", ...)
    QStringList codecs;    // codec_name of every stream
    QStringList languages; // language tag of every stream, empty when none
    int width = 0;         // of the first video stream
    int height = 0;
    double displayAspect = 0; // width x sample aspect / height, turned by a rotation of 90 or 270
    int rotation = 0;         // display matrix rotation of the first video stream, in degrees
    QString pixelFormat;      // of the first video stream, e.g. "yuv420p10le"
    QString transfer;         // its colour transfer ("smpte2084", "bt709"), empty when unknown
    QString primaries;        // its colour primaries ("bt2020", "bt709"), empty when unknown
    int channels = 0;         // of the first audio stream

    int count(const QString& type) const { return int(types.count(type)); }
    // codec names (or languages) of the streams of one type, joined by blanks
    QString codecsOf(const QString& type) const;
    QString languagesOf(const QString& type) const;
};

MediaFacts ProbeFacts(const QString& path);

struct CorpusFile {
    QString name;          // short label for tables, e.g. "odd size"
    QString path;          // where it was made
    bool readable = true;  // false: a file the encoder cannot read at all
    bool hasVideo = false; // as ffprobe reports the file
    bool hasAudio = false;
    double seconds = 0;   // the container's duration
    double mediaSeconds = 0; // what its picture and sound last: less than seconds where the header
                             // claims more than the file holds
    double clipStart = 0; // a clip range to convert instead of the whole file (length 0: none)
    double clipLength = 0;
    bool noFrames = false; // a file's headers without a frame
    MediaFacts facts;

    bool isHdr() const { return facts.transfer == "smpte2084" || facts.transfer == "arib-std-b67"; }
};

// Makes the corpus in dir. Returns an empty list (and warns) when a file could not be made.
QList<CorpusFile> MakeCorpus(const QString& dir);
