/*
 * Encodes interleaved 16-bit PCM through libvorbisenc's VBR mode into one Ogg stream with a fixed
 * serial. Encoder holds the libvorbis and libogg states. Its destructor clears them, but the DSP,
 * block and stream states only once dspReady shows they were set up. The three header packets are
 * flushed onto pages of their own first. Samples then go in as blocks of up to 1024 frames, a
 * zero-frame write closes the stream, and a final flush writes what remains.
 */
#include "ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace oggwriter {
namespace {

// A fixed stream serial keeps the output byte-for-byte repeatable.
constexpr int streamSerial = 0x0c0de5a1;
constexpr int framesPerBlock = 1024;

struct Encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // Set only after vorbis_encode_init_vbr succeeds, so an early return never clears states that
    // were never initialized.
    bool dspReady = false;

    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder() {
        if (dspReady) {
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

// False on any short write of the header or the body.
bool writePage(std::FILE* file, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, file) == static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, file) == static_cast<size_t>(page.body_len);
}

}  // namespace

std::string writeOggVorbis(const std::string& path, const std::vector<std::int16_t>& interleaved,
                           int channels, int sampleRate, float quality) {
    if (channels < 1 || channels > 8) return "only one to eight channels are supported";
    if (interleaved.size() % channels != 0) return "sample count is not a whole number of frames";

    Encoder enc;
    if (vorbis_encode_init_vbr(&enc.info, channels, sampleRate, quality) != 0)
        return "libvorbisenc refused the rate or quality";
    vorbis_analysis_init(&enc.dsp, &enc.info);
    vorbis_block_init(&enc.dsp, &enc.block);
    ogg_stream_init(&enc.stream, streamSerial);
    enc.dspReady = true;

    // The file is closed by fclose on every return path, including the error returns below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return "cannot open " + path + " for writing";

    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&enc.stream, &identification);
    ogg_stream_packetin(&enc.stream, &comments);
    ogg_stream_packetin(&enc.stream, &codebooks);
    ogg_page page;
    // Writing continues after a failed page, and the failure is reported only once at the end.
    bool ok = true;
    while (ogg_stream_flush(&enc.stream, &page) != 0) ok = ok && writePage(file.get(), page);

    const size_t frames = interleaved.size() / channels;
    size_t done = 0;
    for (;;) {
        // Becomes 0 once every frame has been fed, which also covers empty input on the first
        // pass.
        const size_t count = std::min<size_t>(framesPerBlock, frames - done);
        if (count == 0) {
            // Tells the encoder the stream has ended; the loop then drains the final blocks before
            // the break below.
            vorbis_analysis_wrote(&enc.dsp, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    buffer[ch][i] = interleaved[(done + i) * channels + ch] / 32768.0f;
            vorbis_analysis_wrote(&enc.dsp, static_cast<int>(count));
            done += count;
        }
        // Each finished block is analysed and handed to the bitrate manager, which may release
        // zero or more packets.
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) == 1) {
                // pageout, unlike flush, emits a page only when one is full.
                ogg_stream_packetin(&enc.stream, &packet);
                while (ogg_stream_pageout(&enc.stream, &page) != 0) ok = ok && writePage(file.get(), page);
            }
        }
        if (count == 0) break;
    }
    while (ogg_stream_flush(&enc.stream, &page) != 0) ok = ok && writePage(file.get(), page);
    if (!ok) return "write to " + path + " failed";
    return {};
}

}  // namespace oggwriter
