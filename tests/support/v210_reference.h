#pragma once
// A second v210 implementation for the tests: libavcodec's "v210" decoder
// (to 10-bit planar 4:2:2) and encoder (from 8-bit planar 4:2:2). Their
// conventions, which the tests model:
// - the decoder masks each 10-bit field and ignores bits 30-31; it decodes
//   rows in slices of four and decodes nothing of a picture of fewer than
//   four rows, so short pictures are decoded with repeated rows added;
// - the encoder takes even widths only, clips 8-bit samples to 1..254
//   before it shifts them left by 2, and writes zeros for the samples of a
//   last group past the width.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstdint>
#include <cstring>
#include <vector>

namespace v210_reference {

// Samples of a 4:2:2 picture, row after row: width luma samples and
// (width + 1) / 2 samples of each chroma a row.
struct Planes {
  int32_t width = 0, height = 0;
  std::vector<uint16_t> y, cb, cr;
  int32_t ChromaWidth() const { return (width + 1) / 2; }
  uint16_t Y(int32_t x, int32_t r) const { return y[static_cast<size_t>(r) * width + x]; }
  uint16_t Cb(int32_t x, int32_t r) const { return cb[static_cast<size_t>(r) * ChromaWidth() + x]; }
  uint16_t Cr(int32_t x, int32_t r) const { return cr[static_cast<size_t>(r) * ChromaWidth() + x]; }
};

inline int32_t TightRowBytes(int32_t width) { return (width + 47) / 48 * 128; }

// The rows of a v210 picture (any row step) as the decoder sees them.
// False when the decoder refuses.
inline bool Decode(const uint8_t* v210, ptrdiff_t step, int32_t width, int32_t height, Planes* out) {
  const AVCodec* codec = avcodec_find_decoder_by_name("v210");
  if (!codec || width < 1 || height < 1) return false;
  const int32_t rows = height < 4 ? 4 : height;
  const int32_t tight = TightRowBytes(width);
  std::vector<uint8_t> packet(static_cast<size_t>(tight) * rows + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  for (int32_t r = 0; r < rows; ++r)
    std::memcpy(packet.data() + static_cast<ptrdiff_t>(r) * tight, v210 + (r < height ? r : height - 1) * step,
                static_cast<size_t>(tight));
  AVCodecContext* context = avcodec_alloc_context3(codec);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool ok = context && pkt && frame;
  if (ok) {
    context->width = width;
    context->height = rows;
    context->thread_count = 1;
    ok = avcodec_open2(context, codec, nullptr) == 0;
  }
  if (ok) {
    pkt->data = packet.data();
    pkt->size = tight * rows;
    ok = avcodec_send_packet(context, pkt) == 0 && avcodec_receive_frame(context, frame) == 0 &&
         frame->format == AV_PIX_FMT_YUV422P10LE && frame->width == width;
  }
  if (ok) {
    out->width = width;
    out->height = height;
    const int32_t cw = out->ChromaWidth();
    out->y.resize(static_cast<size_t>(width) * height);
    out->cb.resize(static_cast<size_t>(cw) * height);
    out->cr.resize(out->cb.size());
    for (int32_t r = 0; r < height; ++r) {
      std::memcpy(&out->y[static_cast<size_t>(r) * width], frame->data[0] + r * frame->linesize[0], 2u * width);
      std::memcpy(&out->cb[static_cast<size_t>(r) * cw], frame->data[1] + r * frame->linesize[1], 2u * cw);
      std::memcpy(&out->cr[static_cast<size_t>(r) * cw], frame->data[2] + r * frame->linesize[2], 2u * cw);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&context);
  return ok;
}

// 8-bit planes (even width; y, cb, cr as in Planes, values 0..255) encoded
// into tight rows of TightRowBytes(width). False when the encoder refuses.
inline bool Encode8(const Planes& in, std::vector<uint8_t>* v210) {
  const AVCodec* codec = avcodec_find_encoder_by_name("v210");
  if (!codec) return false;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool ok = context && pkt && frame;
  if (ok) {
    context->width = in.width;
    context->height = in.height;
    context->pix_fmt = AV_PIX_FMT_YUV422P;
    context->time_base = AVRational{1, 25};
    context->thread_count = 1;
    ok = avcodec_open2(context, codec, nullptr) == 0;
  }
  if (ok) {
    frame->width = in.width;
    frame->height = in.height;
    frame->format = AV_PIX_FMT_YUV422P;
    ok = av_frame_get_buffer(frame, 0) == 0;
  }
  if (ok) {
    const int32_t cw = in.ChromaWidth();
    for (int32_t r = 0; r < in.height; ++r) {
      for (int32_t x = 0; x < in.width; ++x)
        frame->data[0][r * frame->linesize[0] + x] = static_cast<uint8_t>(in.Y(x, r));
      for (int32_t x = 0; x < cw; ++x) {
        frame->data[1][r * frame->linesize[1] + x] = static_cast<uint8_t>(in.Cb(x, r));
        frame->data[2][r * frame->linesize[2] + x] = static_cast<uint8_t>(in.Cr(x, r));
      }
    }
    ok = avcodec_send_frame(context, frame) == 0 && avcodec_receive_packet(context, pkt) == 0 &&
         pkt->size == TightRowBytes(in.width) * in.height;
  }
  if (ok) v210->assign(pkt->data, pkt->data + pkt->size);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&context);
  return ok;
}

}  // namespace v210_reference
