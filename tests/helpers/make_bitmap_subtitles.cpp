// Makes a Matroska file holding one bitmap subtitle track (DVD subpictures, as a ripped disc has),
// for tests: the encoder cannot turn text into pictures, so such a track is drawn here and encoded
// with the encoder's own library.
//   make_bitmap_subtitles <output.mkv> <language> <events>
// Each event shows a small striped box for 0.8 s, one event a second.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "make_bitmap_subtitles: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return Fail("usage: make_bitmap_subtitles <output.mkv> <language> <events>");
    const char* path = argv[1];
    const int events = std::atoi(argv[3]);

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!enc)
        return Fail("no DVD subtitle encoder");
    enc->width = 160;
    enc->height = 90;
    enc->time_base = AVRational{1, 1000};
    if (avcodec_open2(enc, codec, nullptr) < 0)
        return Fail("cannot open the encoder");

    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "matroska", path) < 0)
        return Fail("no Matroska muxer");
    AVStream* st = avformat_new_stream(oc, nullptr);
    if (!st || avcodec_parameters_from_context(st->codecpar, enc) < 0)
        return Fail("cannot add the stream");
    st->time_base = AVRational{1, 1000};
    av_dict_set(&st->metadata, "language", argv[2], 0);
    if (avio_open(&oc->pb, path, AVIO_FLAG_WRITE) < 0 || avformat_write_header(oc, nullptr) < 0)
        return Fail("cannot write the file");

    // A 64x16 box of four colours in stripes, near the bottom of a 160x90 picture.
    const int w = 64, h = 16;
    std::vector<uint8_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y * w + x)] = uint8_t(((x / 8) + (y / 4)) % 4);
    uint32_t palette[4] = {0x00000000, 0xffffffff, 0xff000000, 0xffff0000};

    std::vector<uint8_t> buffer(1 << 16);
    for (int i = 0; i < events; ++i) {
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_BITMAP;
        rect.x = 48;
        rect.y = 70;
        rect.w = w;
        rect.h = h;
        rect.nb_colors = 4;
        rect.data[0] = pixels.data();
        rect.linesize[0] = w;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        AVSubtitleRect* rects[] = {&rect};
        AVSubtitle sub{};
        sub.start_display_time = 0;
        sub.end_display_time = 800;
        sub.num_rects = 1;
        sub.rects = rects;
        sub.pts = int64_t(i) * AV_TIME_BASE;
        const int size = avcodec_encode_subtitle(enc, buffer.data(), int(buffer.size()), &sub);
        if (size <= 0)
            return Fail("the encoder refused the picture");
        AVPacket* pkt = av_packet_alloc();
        if (!pkt || av_new_packet(pkt, size) < 0)
            return Fail("out of memory");
        std::memcpy(pkt->data, buffer.data(), size_t(size));
        pkt->pts = pkt->dts = int64_t(i) * 1000;
        pkt->duration = 800;
        pkt->stream_index = 0;
        const int written = av_interleaved_write_frame(oc, pkt);
        av_packet_free(&pkt);
        if (written < 0)
            return Fail("cannot write a packet");
    }
    if (av_write_trailer(oc) < 0)
        return Fail("cannot finish the file");
    avio_closep(&oc->pb);
    avformat_free_context(oc);
    avcodec_free_context(&enc);
    return 0;
}
