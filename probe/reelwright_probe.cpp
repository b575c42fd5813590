// reelwright-probe: reads the length and frame size of video files for the main program, which
// keeps one of these running and talks to it over a pipe. It knows nothing of tasks.
//
// One request per line on standard input, one reply per line on standard output, in order:
//   request  the path's bytes in lower-case hex, then "\n" (so any name travels: newlines, quotes,
//            a leading dash, bytes that are not UTF-8); "c " before the hex asks for the check of a
//            finished output instead: the file is read through to its end, length is the span its
//            picture and sound packets cover ("00:00:03.00"), streams lists only the streams that
//            hold packets, and error says where reading stopped early
//   reply    "R <path> <length> <size> <error> <streams>\n", each field the lower-case hex of its
//            bytes, or "-" when it is empty
// length and size are the texts the encoder prints for the file ("00:00:03.00" or "N/A", and the
// frame-size field of the first video stream such as " 320x240 [SAR 1:1 DAR 4:3]"): the stream
// description is made by the same library calls the encoder makes and cut the same way. error
// says why a file could not be read (empty on success). streams lists every stream of the file as
// "<type>:<kind>:<codec>:<language>[:<facts>]", separated by blanks: type v, a, s, d, t or x (video,
// audio, subtitle, data, attachment, other); kind u for a video, audio or subtitle stream this build
// cannot decode, else for a subtitle t (text) or b (bitmap), for a video stream p when it is an
// attached picture (a cover), else "-"; the codec's name; the three-letter language tag or nothing;
// facts, when any are known, "key=value" items joined by commas: for video trc, pri and mat (the
// colour transfer, primaries and matrix by their encoder names), bits (the depth of a sample), md
// (mastering display: green, blue, red and white point x/y in 1/50000, then the largest and smallest
// luminance in 1/10000 cd/m2, all joined by "/"), cll (content light level: largest/frame average),
// dovi (the Dolby Vision profile), size (the frame's width and height, "640x360"); for audio ch (channels); for a stream of a codec the demuxer does
// not know but a decoder reads, dec (the decoder to name before the input, "subrip"); for every
// stream title (its name, "Commentaire", percent-encoded: every byte but letters, digits and "-._~"
// as "%" and two upper-case hex digits) and frames=0 when the file holds no frame at all. The mastering and
// light levels come from the container or, for a PQ or HLG stream, from its first decoded frame.
//
// The prober ends when its standard input closes and when the program that started it dies. It
// never opens anything but a regular file, so a pipe or a device named like a video cannot hold it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dovi_meta.h>
#include <libavutil/log.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- capturing the library's own description of a file ----

std::string gCapture;
bool gCapturing = false;

void CaptureLog(void* avcl, int level, const char* fmt, va_list vl) {
    if (!gCapturing || level > AV_LOG_INFO)
        return;
    static int printPrefix = 1;
    std::vector<char> line(1024);
    va_list copy;
    va_copy(copy, vl);
    int needed = av_log_format_line2(avcl, level, fmt, copy, line.data(), int(line.size()), &printPrefix);
    va_end(copy);
    if (needed >= int(line.size())) {
        line.resize(size_t(needed) + 1);
        va_copy(copy, vl);
        needed = av_log_format_line2(avcl, level, fmt, copy, line.data(), int(line.size()), &printPrefix);
        va_end(copy);
    }
    if (needed > 0)
        gCapture.append(line.data(), std::min(size_t(needed), line.size() - 1));
}

// ---- the cut: positions count from 1, 0 means "not found" ----

size_t Pos(const std::string& needle, const std::string& s) {
    const size_t p = s.find(needle);
    return p == std::string::npos ? 0 : p + 1;
}

// The first comma outside parentheses: "yuv420p(tv, bt709, progressive)" is one field.
size_t FieldCommaPos(const std::string& s) {
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(')
            ++depth;
        else if (s[i] == ')')
            depth = depth > 0 ? depth - 1 : 0;
        else if (s[i] == ',' && depth == 0)
            return i + 1;
    }
    return 0;
}

std::string From(const std::string& s, size_t k) {
    if (k <= 1)
        return s;
    return k - 1 >= s.size() ? std::string() : s.substr(k - 1);
}

std::string FirstBefore(const std::string& s, size_t c) {
    return c <= 1 ? std::string() : s.substr(0, c - 1);
}

struct Result {
    std::string length, size, error, streams;
};

// The same cut the program makes over the encoder's report of path.
Result Cut(const std::string& text, const std::string& path) {
    Result result;
    std::string s = From(text, Pos(path, text) + path.size());
    s = From(s, Pos("Duration", s) + 1);
    s = From(s, Pos(":", s) + 2);
    const size_t c = Pos(",", s);
    result.length = FirstBefore(s, c);
    s = From(s, c + 1);
    const size_t video = Pos("Video:", s);
    if (video == 0)
        return result;
    s = From(s, video);
    for (int i = 0; i < 2; ++i)
        s = From(s, FieldCommaPos(s) + 1);
    result.size = FirstBefore(s, FieldCommaPos(s));
    return result;
}

// ---- what each stream is ----

char TypeLetter(AVMediaType type) {
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return 'v';
    case AVMEDIA_TYPE_AUDIO:
        return 'a';
    case AVMEDIA_TYPE_SUBTITLE:
        return 's';
    case AVMEDIA_TYPE_DATA:
        return 'd';
    case AVMEDIA_TYPE_ATTACHMENT:
        return 't';
    default:
        return 'x';
    }
}

bool Decodable(AVCodecID id) {
    return avcodec_descriptor_get(id) && avcodec_find_decoder(id);
}

// A subtitle is text only when it is nothing else: a codec that may give either (teletext) gives
// pictures unless told otherwise.
char SubtitleKind(AVCodecID id) {
    if (!Decodable(id))
        return 'u';
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    if (descriptor->props & AV_CODEC_PROP_BITMAP_SUB)
        return 'b';
    return (descriptor->props & AV_CODEC_PROP_TEXT_SUB) ? 't' : 'u';
}

char Kind(const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    switch (par->codec_type) {
    case AVMEDIA_TYPE_SUBTITLE:
        return SubtitleKind(par->codec_id);
    case AVMEDIA_TYPE_VIDEO:
        if (!Decodable(par->codec_id))
            return 'u';
        return (st->disposition & AV_DISPOSITION_ATTACHED_PIC) ? 'p' : '-';
    case AVMEDIA_TYPE_AUDIO:
        return Decodable(par->codec_id) ? '-' : 'u';
    default:
        return '-';
    }
}

std::string Language(const AVDictionary* metadata) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, "language", nullptr, 0);
    if (!entry || std::strlen(entry->value) != 3)
        return {};
    std::string tag(entry->value);
    for (char& c : tag) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c < 'a' || c > 'z')
            return {};
    }
    return tag;
}

bool IsHdrTransfer(AVColorTransferCharacteristic trc) {
    return trc == AVCOL_TRC_SMPTE2084 || trc == AVCOL_TRC_ARIB_STD_B67;
}

// What a video stream's static HDR metadata says, in the units an HEVC encoder takes them.
struct HdrLevels {
    std::string mastering, light;
};

long long Scaled(AVRational r, int unit) {
    return r.den ? (long long)(av_q2d(r) * unit + 0.5) : 0;
}

std::string MasteringText(const AVMasteringDisplayMetadata* m) {
    if (!m || !m->has_primaries || !m->has_luminance)
        return {};
    // primaries are stored red, green, blue; the encoders want green, blue, red
    const int order[3] = {1, 2, 0};
    std::string out;
    for (const int c : order) {
        out += std::to_string(Scaled(m->display_primaries[c][0], 50000)) + '/';
        out += std::to_string(Scaled(m->display_primaries[c][1], 50000)) + '/';
    }
    out += std::to_string(Scaled(m->white_point[0], 50000)) + '/' +
           std::to_string(Scaled(m->white_point[1], 50000));
    out += '/' + std::to_string(Scaled(m->max_luminance, 10000)) + '/' +
           std::to_string(Scaled(m->min_luminance, 10000));
    return out;
}

std::string LightText(const AVContentLightMetadata* l) {
    return l ? std::to_string(l->MaxCLL) + '/' + std::to_string(l->MaxFALL) : std::string();
}

HdrLevels StreamLevels(const AVStream* st) {
    HdrLevels levels;
    levels.mastering = MasteringText(reinterpret_cast<const AVMasteringDisplayMetadata*>(
        av_stream_get_side_data(st, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, nullptr)));
    levels.light = LightText(reinterpret_cast<const AVContentLightMetadata*>(
        av_stream_get_side_data(st, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, nullptr)));
    return levels;
}

// An HEVC or AV1 stream carries its mastering display in the pictures, not in the container: the
// first frame tells.
void LevelsFromFirstFrame(AVFormatContext* ic, int index, HdrLevels& levels) {
    const AVStream* st = ic->streams[index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool open = decoder && packet && frame && avcodec_parameters_to_context(decoder, st->codecpar) >= 0;
    if (open) {
        decoder->thread_count = 1;
        open = avcodec_open2(decoder, codec, nullptr) >= 0;
    }
    bool got = false;
    for (int read = 0; open && !got && read < 256 && av_read_frame(ic, packet) >= 0; ++read) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
            got = avcodec_receive_frame(decoder, frame) >= 0;
        av_packet_unref(packet);
    }
    if (got) {
        if (levels.mastering.empty()) {
            const AVFrameSideData* m =
                av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
            if (m)
                levels.mastering =
                    MasteringText(reinterpret_cast<const AVMasteringDisplayMetadata*>(m->data));
        }
        if (levels.light.empty()) {
            const AVFrameSideData* l = av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
            if (l)
                levels.light = LightText(reinterpret_cast<const AVContentLightMetadata*>(l->data));
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
}

// A file of headers alone (an init segment of a fragmented file) lists its streams but holds no
// frame: the first read of a packet ends the file.
bool HoldsNoFrame(AVFormatContext* ic) {
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    const int code = av_read_frame(ic, packet);
    av_packet_free(&packet);
    return code == AVERROR_EOF;
}

// The codec names the demuxer could not map, in the order of their streams ("Unknown/unsupported
// AVCodecID S_TEXT/WEBVTT.").
std::vector<std::string> UnknownCodecs(const std::string& log) {
    static const std::string kSaid = "Unknown/unsupported AVCodecID ";
    std::vector<std::string> names;
    for (size_t at = log.find(kSaid); at != std::string::npos; at = log.find(kSaid, at + 1)) {
        const size_t start = at + kSaid.size();
        size_t end = log.find_first_of(" \n", start);
        end = end == std::string::npos ? log.size() : end;
        if (end > start && log[end - 1] == '.')
            --end;
        names.push_back(log.substr(start, end - start));
    }
    return names;
}

// A WebVTT track the way MKV names it now ("S_TEXT/WEBVTT", its header in the codec data), which the
// encoder's demuxer does not know. Each block holds a cue's text alone (its settings and comments
// travel beside it), as SubRip's text does, and the SubRip decoder reads it with its markup. Naming the
// WebVTT decoder instead would make the demuxer read the blocks the older way (identifier and settings
// lines before the text): the first cue fails it, and the file ends there, picture and sound with it.
bool IsWebVtt(const std::string& codecName, const AVCodecParameters* par) {
    static const char kHeader[] = "WEBVTT";
    const bool header =
        par->extradata && par->extradata_size >= 6 && std::memcmp(par->extradata, kHeader, 6) == 0;
    return codecName == "S_TEXT/WEBVTT" || header;
}

void AddFact(std::string& facts, const char* key, const std::string& value) {
    if (value.empty())
        return;
    if (!facts.empty())
        facts += ',';
    facts += key;
    facts += '=';
    facts += value;
}

// A stream's name: its title, else (MP4 and MOV keep names there) a handler name that is not one of
// the generic ones muxers write.
std::string Title(const AVDictionary* metadata) {
    if (const AVDictionaryEntry* title = av_dict_get(metadata, "title", nullptr, 0); title && *title->value)
        return title->value;
    const AVDictionaryEntry* handler = av_dict_get(metadata, "handler_name", nullptr, 0);
    if (!handler || !*handler->value)
        return {};
    const std::string name = handler->value;
    for (const char* generic :
         {"Handler", "Handle", "Core Media", "GPAC", "Mainconcept", "Apple ", "L-SMASH"}) {
        if (name.find(generic) != std::string::npos)
            return {};
    }
    return name;
}

std::string PercentEncoded(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string Named(const char* name) {
    return name ? std::string(name) : std::string();
}

std::string VideoFacts(const AVStream* st, const HdrLevels& levels) {
    const AVCodecParameters* par = st->codecpar;
    std::string facts;
    if (par->color_trc != AVCOL_TRC_UNSPECIFIED)
        AddFact(facts, "trc", Named(av_color_transfer_name(par->color_trc)));
    if (par->color_primaries != AVCOL_PRI_UNSPECIFIED)
        AddFact(facts, "pri", Named(av_color_primaries_name(par->color_primaries)));
    if (par->color_space != AVCOL_SPC_UNSPECIFIED)
        AddFact(facts, "mat", Named(av_color_space_name(par->color_space)));
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(par->format));
    const int bits = format ? format->comp[0].depth : par->bits_per_raw_sample;
    if (bits > 0)
        AddFact(facts, "bits", std::to_string(bits));
    AddFact(facts, "md", levels.mastering);
    AddFact(facts, "cll", levels.light);
    const auto* dovi = reinterpret_cast<const AVDOVIDecoderConfigurationRecord*>(
        av_stream_get_side_data(st, AV_PKT_DATA_DOVI_CONF, nullptr));
    if (dovi)
        AddFact(facts, "dovi", std::to_string(dovi->dv_profile));
    if (par->width > 0 && par->height > 0)
        AddFact(facts, "size", std::to_string(par->width) + 'x' + std::to_string(par->height));
    return facts;
}

std::string Streams(AVFormatContext* ic, const std::vector<std::string>& unknownCodecs) {
    const bool empty = HoldsNoFrame(ic);
    size_t nextUnknown = 0;
    std::vector<HdrLevels> levels(ic->nb_streams);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        levels[i] = StreamLevels(st);
        if (!empty && IsHdrTransfer(st->codecpar->color_trc) && levels[i].mastering.empty() &&
            Decodable(st->codecpar->codec_id) && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BACKWARD);
            LevelsFromFirstFrame(ic, int(i), levels[i]);
        }
    }

    std::string out;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        const AVCodecParameters* par = st->codecpar;
        const char type = TypeLetter(par->codec_type);
        if (!out.empty())
            out += ' ';
        out += type;
        out += ':';
        out += Kind(st);
        out += ':';
        out += avcodec_get_name(par->codec_id);
        out += ':';
        out += Language(st->metadata);
        std::string facts;
        if (par->codec_id == AV_CODEC_ID_NONE) {
            const std::string name = nextUnknown < unknownCodecs.size() ? unknownCodecs[nextUnknown++] : "";
            if (type == 's' && IsWebVtt(name, par))
                AddFact(facts, "dec", "subrip");
        }
        if (type == 'v')
            facts = VideoFacts(st, levels[i]);
        else if (type == 'a' && par->ch_layout.nb_channels > 0)
            AddFact(facts, "ch", std::to_string(par->ch_layout.nb_channels));
        if (type == 'v' || type == 'a' || type == 's')
            AddFact(facts, "title", PercentEncoded(Title(st->metadata)));
        if (empty)
            AddFact(facts, "frames", "0");
        if (!facts.empty())
            out += ':' + facts;
    }
    return out;
}

// ---- reading a file through a descriptor we opened ourselves ----

int ReadPacket(void* opaque, uint8_t* buf, int size) {
    const int fd = *static_cast<int*>(opaque);
    for (;;) {
        const ssize_t n = read(fd, buf, size_t(size));
        if (n > 0)
            return int(n);
        if (n == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st;
        return fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A file opened through a descriptor of our own, for the library to read.
class Input {
public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() {
        if (ic_)
            avformat_close_input(&ic_);
        avformat_free_context(ic_); // null after a failed open or a close
        if (io_)
            av_freep(&io_->buffer);
        else
            av_free(buffer_);
        avio_context_free(&io_);
        if (fd_ >= 0)
            close(fd_);
    }

    // Opens path and reads its header; an empty text on success, else why not.
    std::string open(const std::string& path) {
        // Non-blocking, so that opening a pipe or a device cannot wait; a regular file reads the same.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            return std::strerror(errno);
        struct stat st;
        if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            return "not a regular file";
        constexpr int kBufferSize = 32768;
        buffer_ = static_cast<unsigned char*>(av_malloc(kBufferSize));
        io_ =
            buffer_ ? avio_alloc_context(buffer_, kBufferSize, 0, &fd_, ReadPacket, nullptr, Seek) : nullptr;
        ic_ = io_ ? avformat_alloc_context() : nullptr;
        if (!ic_)
            return "out of memory";
        ic_->pb = io_;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "scan_all_pmts", "1", 0); // as the encoder opens its inputs
        // The name is handed over for the format guess (the extension counts), not for opening.
        // What the demuxer says while it reads the headers names the codecs it does not know.
        gCapture.clear();
        gCapturing = true;
        int code = avformat_open_input(&ic_, path.c_str(), nullptr, &options);
        gCapturing = false;
        unknown_ = UnknownCodecs(gCapture);
        av_dict_free(&options);
        if (code < 0)
            return ErrorText(code);
        code = avformat_find_stream_info(ic_, nullptr);
        if (code < 0 && ic_->nb_streams == 0)
            return ErrorText(code);
        return {};
    }

    AVFormatContext* context() const { return ic_; }
    const std::vector<std::string>& unknownCodecs() const { return unknown_; }

private:
    std::vector<std::string> unknown_;
    int fd_ = -1;
    unsigned char* buffer_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVFormatContext* ic_ = nullptr;
};

Result Probe(const std::string& path) {
    Input input;
    Result result;
    result.error = input.open(path);
    if (!result.error.empty())
        return result;
    gCapture.clear();
    gCapturing = true;
    av_dump_format(input.context(), 0, path.c_str(), 0);
    gCapturing = false;
    result = Cut(gCapture, path);
    result.streams = Streams(input.context(), input.unknownCodecs());
    return result;
}

std::string SecondsText(double seconds) {
    if (!(seconds > 0))
        seconds = 0;
    const long long hundredths = static_cast<long long>(seconds * 100 + 0.5);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", hundredths / 360000,
                  hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    return text;
}

// Reads a finished output through to its end: length is the span its sound and picture packets
// cover, streams lists only the streams that hold at least one packet, and error says where
// reading stopped short of the end.
Result Check(const std::string& path) {
    Input input;
    Result result;
    result.error = input.open(path);
    if (!result.error.empty())
        return result;
    AVFormatContext* ic = input.context();
    std::vector<long long> packets(ic->nb_streams, 0);
    double first = 0, last = 0;
    bool any = false;
    AVPacket* packet = av_packet_alloc();
    if (!packet) {
        result.error = "out of memory";
        return result;
    }
    int code;
    while ((code = av_read_frame(ic, packet)) >= 0) {
        const unsigned index = unsigned(packet->stream_index);
        if (index < ic->nb_streams) {
            ++packets[index];
            const AVStream* st = ic->streams[index];
            const AVMediaType type = st->codecpar->codec_type;
            const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && at != AV_NOPTS_VALUE) {
                const double start = double(at) * av_q2d(st->time_base);
                const double end =
                    double(at + std::max<int64_t>(packet->duration, 0)) * av_q2d(st->time_base);
                first = any ? std::min(first, start) : start;
                last = any ? std::max(last, end) : end;
                any = true;
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (code != AVERROR_EOF)
        result.error = "reading stopped before the end: " + ErrorText(code);
    result.length = SecondsText(any ? last - first : 0);
    // The streams that hold packets, each as a probe lists it but without the further facts, which
    // would read the file again.
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        if (packets[i] == 0)
            continue;
        const AVStream* st = ic->streams[i];
        if (!result.streams.empty())
            result.streams += ' ';
        result.streams += TypeLetter(st->codecpar->codec_type);
        result.streams += ':';
        result.streams += Kind(st);
        result.streams += ':';
        result.streams += avcodec_get_name(st->codecpar->codec_id);
        result.streams += ':';
        result.streams += Language(st->metadata);
    }
    return result;
}

// ---- the line protocol ----

std::string Hex(const std::string& bytes) {
    if (bytes.empty())
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// False for odd lengths, other characters, and a NUL byte (no file name holds one).
bool Unhex(const std::string& text, std::string& bytes) {
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return false;
        bytes += char(hi * 16 + lo);
    }
    return true;
}

} // namespace

int main() {
    // Ends with the program that started it, even when that one is killed.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        return 0;
        // A hostile file must not take the machine's memory with it. (Under AddressSanitizer the shadow
        // memory alone reserves far more address space, so the sanitizer's own limits stand instead.)
#ifndef __SANITIZE_ADDRESS__
    const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif

    av_log_set_callback(CaptureLog);

    char* line = nullptr;
    size_t capacity = 0;
    ssize_t n;
    while ((n = getline(&line, &capacity, stdin)) >= 0) {
        std::string request(line, size_t(n));
        if (!request.empty() && request.back() == '\n')
            request.pop_back();
        // "c <hex>" asks for the check of a finished output, a bare hex path for a probe.
        const bool check = request.rfind("c ", 0) == 0;
        if (check)
            request.erase(0, 2);
        std::string path;
        const bool valid = Unhex(request, path);
        if (!valid)
            path.clear();
        const Result r = !valid ? Result{{}, {}, "bad request", {}} : check ? Check(path) : Probe(path);
        const std::string reply = "R " + Hex(path) + ' ' + Hex(r.length) + ' ' + Hex(r.size) + ' ' +
                                  Hex(r.error) + ' ' + Hex(r.streams) + '\n';
        if (std::fwrite(reply.data(), 1, reply.size(), stdout) != reply.size() || std::fflush(stdout) != 0)
            break;
    }
    std::free(line);
    return 0;
}
