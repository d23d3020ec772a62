/*
 * Keeps selectable video and audio formats per format type and works out the output format from
 * stored records. A setter fills the gaps in a request from what is already stored, saves it and
 * adds it to that type's list if no entry matches. The output has no record of its own:
 * ComputeLocked lays the override over the input and then the convert record over that. Lists and
 * records share one lock, which the list-reading methods take for writing because they may have to
 * build a list first.
 */
#include "live/live_formats.h"

#include <cstring>

#include "audio/audio_format.h"
#include "core/media/video_format.h"
#include "core/text/pixel_format_name.h"
#include "platform/text/format_text.h"

namespace {

// The index is the low byte of eVideoFormat, so the order is fixed: 0x206 has low byte 6 and reads
// HD720-50p. DescribeVideoFormat tests against a literal 40 that must follow the table's size.
constexpr const OLECHAR* kShortNames[40] = {
    u"Custom",     u"NTSC",       u"NTSC-23p",   u"NTSC-16x9",    u"PAL",        u"PAL-16x9",   u"HD720-50p",
    u"HD720-59p",  u"HD720-60p",  u"HD1080-23p", u"HD1080-24p",   u"HD1080-25p", u"HD1080-29p", u"HD1080-30p",
    u"HD1080-50i", u"HD1080-59i", u"HD1080-60i", u"HD1080-50p",   u"HD1080-59p", u"HD1080-60p", u"2K-23p",
    u"2K-24p",     u"2K-25p",     u"4K-UHD-50i", u"4K-UHD-5994i", u"4K-UHD-60i", u"4K-UHD-23p", u"4K-UHD-24p",
    u"4K-UHD-25p", u"4K-UHD-29p", u"4K-UHD-30p", u"4K-DCI-23p",   u"4K-DCI-24p", u"4K-DCI-25p", u"4K-UHD-50p",
    u"4K-UHD-59p", u"4K-UHD-60p", u"4K-DCI-50p", u"4K-DCI-59p",   u"4K-DCI-60p"};
// Indexed by eInterlace and printed directly after the rate, as in 25.00p for value 3.
constexpr const OLECHAR* kFieldNames[8] = {u"A", u"iT", u"iB", u"p", u"INV", u"OF", u"D1", u"D2"};

// These bounds match m_video and m_audio, which have four slots each and are indexed by the type.
bool BadType(int32_t t) { return t < 0 || t > 3; }

// The caller owns the new BSTR and frees it with SysFreeString. A null out means the name is not
// wanted and counts as success; if allocation fails, *out stays untouched.
HRESULT NameOut(const OLECHAR* text, BSTR* out) {
  if (!out) return S_OK;
  BSTR s = SysAllocString(text);
  if (!s) return E_OUTOFMEMORY;
  *out = s;
  return S_OK;
}

// Track split bits are left out: AudioSet fills them in but the standard entries do not carry
// them, so comparing them would keep a stored format from finding its entry.
bool SameAudioFormat(const K_AUD_PROPS& a, const K_AUD_PROPS& b) {
  return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec && a.nBitsPerSample == b.nBitsPerSample;
}

}  // namespace

// Positions matter because callers select by index. Entries 0 to 39 sit at their own format
// number, the 3D variants take 40 to 86 and the disabled entry is 87.
std::vector<K_VID_PROPS> StandardVideoList() {
  std::vector<K_VID_PROPS> list;
  auto add = [&list](int32_t format) {
    K_VID_PROPS v{};
    v.eVideoFormat = static_cast<eKVideoFormat>(format);
    if (format != eKVF_Custom) CompleteVideoProps(&v, true);
    list.push_back(v);
  };
  for (int32_t n = 0; n <= 39; ++n) add(n);
  // The group bits are ORed onto a plain format number, so 0x200 and 6 give 0x206. The groups add
  // 14, 11, 11 and 11 entries, in this order.
  for (int32_t group : {0x200, 0x400, 0x1200, 0x1400}) {
    for (int32_t n = 1; n <= 39; ++n) {
      // By the name table, 6 to 13 are 720p and 1080p up to 30, present in all four groups. 14 to
      // 16 are 1080 interlaced, missing from 0x400; 17 to 19 are 1080p at 50 to 60, missing from
      // the two groups with bit 0x1000.
      const bool ok =
          (n >= 6 && n <= 13) || (n >= 14 && n <= 16 && group != 0x400) || (n >= 17 && n <= 19 && !(group & 0x1000));
      if (ok) add(group | n);
    }
  }
  K_VID_PROPS disabled{};
  disabled.eVideoFormat = eKVF_Disabled;
  list.push_back(disabled);
  return list;
}

// The first entry is all zeros and the last, with -1 channels, stands for no audio. Between them
// each bit depth takes 63 entries (7 rates by 9 channel counts), so 16-bit starts at index 1,
// 24-bit at 64 and 32-bit at 127.
std::vector<K_AUD_PROPS> StandardAudioList() {
  std::vector<K_AUD_PROPS> list;
  list.push_back(K_AUD_PROPS{});
  for (int32_t bits : {16, 24, 32})
    for (int32_t rate : {48000, 44100, 32000, 22050, 16000, 11025, 8000})
      for (int32_t ch : {2, 4, 6, 8, 10, 12, 14, 16, 1}) list.push_back(K_AUD_PROPS{ch, rate, bits, 0});
  list.push_back(K_AUD_PROPS{-1, 0, 0, 0});
  return list;
}

// A zero in the override leaves the target's field alone. The flags tell which parts were used,
// not whether a value changed: inverting a progressive target changes nothing but still sets 1.
int32_t ApplyVideoOverride(K_VID_PROPS* target, const K_VID_PROPS* ov) {
  if (!target || !ov) return 0;
  int32_t flags = 0;
  if (ov->eInterlace != 0) {
    if (ov->eInterlace == eKI_Inverse) {
      if (target->eInterlace == eKI_Field1First)
        target->eInterlace = eKI_Field2First;
      else if (target->eInterlace == eKI_Field2First)
        target->eInterlace = eKI_Field1First;
    } else if (ov->eInterlace == eKI_OneField) {
      // The target stays interlaced here; ComputeLocked later makes the output progressive, so the
      // two sides differ.
      target->eInterlace = eKI_Field1First;
    } else {
      target->eInterlace = ov->eInterlace;
    }
    flags |= 1;
  }
  // The aspect counts only as a pair, so 16:0 is ignored.
  if (ov->nAspectX != 0 && ov->nAspectY != 0) {
    target->nAspectX = ov->nAspectX;
    target->nAspectY = ov->nAspectY;
    flags |= 2;
  }
  if (ov->eScaleType != 0) {
    target->eScaleType = ov->eScaleType;
    flags |= 4;
  }
  if (ov->dblRate != 0.0) {
    target->dblRate = ov->dblRate;
    flags |= 8;
  }
  auto isRgb32 = [](eZTCC c) { return c == eZTCC_RGB32 || c == eZTCC_ARGB32; };
  // Only a switch between the two 32-bit RGB variants is accepted. Both use four bytes per pixel,
  // so the target's row bytes stay right.
  if (isRgb32(ov->fccType) && isRgb32(target->fccType)) {
    target->fccType = ov->fccType;
    flags |= 16;
  }
  return flags;
}

// The order of steps matters: the pixel format is settled first and the size second, because the
// row bytes depend on both. A null request returns the base, or zeros if that is null too.
K_VID_PROPS CompleteOutputVideoProps(const K_VID_PROPS* request, const K_VID_PROPS* base) {
  if (!request) return base ? *base : K_VID_PROPS{};
  K_VID_PROPS r = *request;
  const K_VID_PROPS b = base ? *base : K_VID_PROPS{};
  if (r.fccType == 0) r.fccType = b.fccType != 0 ? b.fccType : eZTCC_UYVY;
  if (r.eScaleType == 0) r.eScaleType = b.eScaleType;
  if (r.eInterlace == 0) r.eInterlace = b.eInterlace;
  // Size is replaced as a pair: 1280x0 on a 1920x1080 base becomes 1920x1080. Row bytes given for
  // the old width would no longer fit, so they are replaced as well.
  if (r.nWidth == 0 || r.nHeight == 0) {
    r.nWidth = b.nWidth;
    r.nHeight = b.nHeight;
    r.nRowBytes = r.fccType != 0 ? RowBytesOfFourCC(r.fccType, r.nWidth) : 0;
  }
  if (r.nAspectX == 0 || r.nAspectY == 0) {
    r.nAspectX = b.nAspectX;
    r.nAspectY = b.nAspectY;
  }
  if (r.dblRate <= 0.0) r.dblRate = b.dblRate;
  // Planar formats have no row rule of their own: their luma rows are the
  // (even) width. Without a step the request would stay incomplete and the
  // frame would be handed out unconverted, in a format nobody asked for.
  if (r.nRowBytes == 0) r.nRowBytes = IsPlanarFourCC(r.fccType) ? (r.nWidth & ~1) : RowBytesOfProps(&r);
  // Common YUV formats share chroma between neighbouring pixels, so an odd width is rounded down:
  // 1921 becomes 1920.
  if (!IsRgbFourCC(r.fccType)) r.nWidth &= ~1;
  return r;
}

// Works on a copy that is completed first, so a record holding little more than a format number
// can still be named with size and rate.
OLECHAR* DescribeVideoFormat(const K_VID_PROPS* props, OLECHAR* buffer) {
  if (!buffer) return nullptr;
  K_VID_PROPS v = props ? *props : K_VID_PROPS{};
  CompleteVideoProps(&v, false);
  if (v.eVideoFormat == eKVF_Disabled) {
    FormatText(buffer, kFormatNameChars, u"<No Video>");
    return buffer;
  }
  if (!IsVideoPropsValid(&v)) {
    FormatText(buffer, kFormatNameChars, u"<Auto/Not Specified>");
    return buffer;
  }
  const OLECHAR* prefix = u"";
  OLECHAR prefixText[16] = {};
  // Either of the bits 0x200 and 0x400 marks a 3D layout; 0x1000 counts only beside them and picks
  // the names without the H.
  if (v.e3DFormat & 0x600) {
    const OLECHAR* group = u"";
    switch (v.e3DFormat & 0x1600) {
      case 0x200:
        group = u"3D-HSbS";
        break;
      case 0x400:
        group = u"3D-HTnB";
        break;
      case 0x1200:
        group = u"3D-SbS";
        break;
      case 0x1400:
        group = u"3D-TnB";
        break;
      default:
        break;
    }
    FormatText(prefixText, 16, u"%ls ", group);
    prefix = prefixText;
  }
  // Low bytes and field orders outside the tables get no name.
  const int32_t low = v.eVideoFormat & 0xFF;
  const OLECHAR* shortName = (v.eVideoFormat != 0 && low < 40) ? kShortNames[low] : u"";
  const OLECHAR* shortBlank = *shortName ? u" " : u"";
  OLECHAR pixelName[32] = {};
  if (v.fccType != 0) PixelFormatName(static_cast<uint32_t>(v.fccType), pixelName, 32);
  const OLECHAR* pixelBlank = v.fccType != 0 ? u" " : u"";
  const OLECHAR* field = (v.eInterlace > 0 && v.eInterlace < 8) ? kFieldNames[v.eInterlace] : u"";
  OLECHAR aspect[32] = {};
  if (v.nAspectX != 0 && v.nAspectY != 0)
    FormatText(aspect, 32, u" %d:%d", static_cast<int>(static_cast<int16_t>(v.nAspectX)),
               static_cast<int>(static_cast<int16_t>(v.nAspectY)));
  FormatText(buffer, kFormatNameChars, u"%ls%ls%ls%ls%ls%dx%d@%.2f%ls%ls", prefix, shortName, shortBlank, pixelName,
             pixelBlank, static_cast<int>(v.nWidth), static_cast<int>(v.nHeight), v.dblRate, field, aspect);
  return buffer;
}

OLECHAR* DescribeAudioFormat(const K_AUD_PROPS* props, OLECHAR* buffer) {
  if (!buffer) return nullptr;
  const K_AUD_PROPS a = props ? *props : K_AUD_PROPS{};
  // Tested before validity, so a negative channel count means no audio whatever the other fields
  // hold.
  if (a.nChannels < 0) {
    FormatText(buffer, kFormatNameChars, u"<No Audio>");
  } else if (IsAudioPropsValid(&a, true)) {
    FormatText(buffer, kFormatNameChars, u"%d Hz, %d Ch, %d-bit", static_cast<int>(a.nSamplesPerSec),
               static_cast<int>(a.nChannels), static_cast<int>(a.nBitsPerSample));
  } else {
    FormatText(buffer, kFormatNameChars, u"<Auto/Not Specified>");
  }
  return buffer;
}

KLiveFormats::KLiveFormats() = default;

// Replaces the whole list, including formats VideoSet appended. The type is used as an index
// unchecked, so callers must have tested it.
void KLiveFormats::BuildVideoList(int32_t type) { m_video[type] = StandardVideoList(); }
void KLiveFormats::BuildAudioList(int32_t type) { m_audio[type] = StandardAudioList(); }

HRESULT KLiveFormats::VideoGetCount(eKFormatType type, int32_t* count) {
  if (BadType(type)) return E_INVALIDARG;
  return HResultBarrier([&] {
    RWLockGuard guard(&m_lock, true);
    // Rebuilt on each count, not just when empty: the answer is 88 again and indexes of appended
    // formats no longer exist.
    BuildVideoList(type);
    if (count) *count = static_cast<int32_t>(m_video[type].size());
    return S_OK;
  });
}

HRESULT KLiveFormats::VideoGetByIndex(eKFormatType type, int32_t index, K_VID_PROPS* props, BSTR* name) {
  if (BadType(type)) return E_INVALIDARG;
  return HResultBarrier([&] {
    RWLockGuard guard(&m_lock, true);
    if (m_video[type].empty()) BuildVideoList(type);
    if (index < 0 || index >= static_cast<int32_t>(m_video[type].size())) return E_INVALIDARG;
    const K_VID_PROPS entry = m_video[type][static_cast<size_t>(index)];
    // Written before the name is allocated, so props is filled even if the call then returns
    // E_OUTOFMEMORY.
    if (props) *props = entry;
    OLECHAR text[kFormatNameChars];
    return NameOut(DescribeVideoFormat(&entry, text), name);
  });
}

// First completes the request, then merges, compares and stores it under the write lock. A null
// argument starts from zeros and leaves the list alone. Overrides skip the first stage, because
// their zeros mean "no change" and must survive.
HRESULT KLiveFormats::VideoSet(eKFormatType type, const K_VID_PROPS* given) {
  if (type == eKFT_Output) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    K_VID_PROPS request = given ? *given : K_VID_PROPS{};
    if (given && type != eKFT_Override) {
      if (!IsVideoPropsValid(&request)) {
        // An incomplete request that names at least a pixel format, width or height borrows the
        // rest from the convert record.
        if (request.fccType != 0 || request.nWidth != 0 || request.nHeight != 0) {
          K_VID_PROPS convert;
          {
            // The read lock ends with this block, since the same lock is taken for writing further
            // down.
            RWLockGuard guard(&m_lock, false);
            convert = m_convert.vidProps;
          }
          request = CompleteOutputVideoProps(&request, &convert);
        }
      } else {
        if (type == eKFT_Convert && request.fccType == 0) {
          RWLockGuard guard(&m_lock, false);
          request.fccType = m_convert.vidProps.fccType;
        }
        CompleteVideoProps(&request, false);
      }
    }
    {
      RWLockGuard guard(&m_lock, true);
      K_VID_PROPS* stored = type == eKFT_Input      ? &m_input.vidProps
                            : type == eKFT_Convert  ? &m_convert.vidProps
                            : type == eKFT_Override ? &m_override
                                                    : nullptr;
      // Also stops out-of-range types before they are used to index m_video.
      if (!stored) return E_INVALIDARG;
      // A disabled format is exempt, or it would pick up size, rate and pixel format from the
      // stored record.
      if (IsVideoPropsValid(&request) && request.eVideoFormat != eKVF_Disabled)
        request = CompleteOutputVideoProps(&request, stored);
      // On a match the scale type is still taken over, so a request differing only there is not
      // lost behind S_FALSE. An override skips this test and is stored each time.
      if (type != eKFT_Override && CompareVideoProps(&request, stored, 0)) {
        stored->eScaleType = request.eScaleType;
        return S_FALSE;
      }
      *stored = request;
      if (given) {
        if (m_video[type].empty()) BuildVideoList(type);
        bool listed = false;
        for (const K_VID_PROPS& v : m_video[type]) {
          if (CompareVideoProps(&v, &request, 0)) {
            listed = true;
            break;
          }
        }
        // Makes a non-standard format selectable: the first one appended to a fresh list gets
        // index 88.
        if (!listed) m_video[type].push_back(request);
      }
    }
    return S_OK;
  });
}

// S_OK or S_FALSE tells whether the record is valid; the requested outputs are written in both
// cases.
HRESULT KLiveFormats::VideoGet(eKFormatType type, K_VID_PROPS* props, int32_t* index, BSTR* name) {
  return HResultBarrier([&]() -> HRESULT {
    RWLockGuard guard(&m_lock, true);
    K_VID_PROPS record{};
    switch (type) {
      case eKFT_Input:
        record = m_input.vidProps;
        break;
      case eKFT_Convert:
        record = m_convert.vidProps;
        break;
      case eKFT_Override:
        record = m_override;
        break;
      case eKFT_Output: {
        K_AV_PROPS out{};
        // The lock is already held here, hence not ComputeOutputAVProps, which would take it
        // again.
        ComputeLocked(&out);
        record = out.vidProps;
        break;
      }
      default:
        return E_INVALIDARG;
    }
    if (props) *props = record;
    // The override is not looked up and *index keeps the caller's value. For the other types -1
    // means no entry matches.
    if (type != eKFT_Override && index) {
      if (m_video[type].empty()) BuildVideoList(type);
      *index = -1;
      // A record of zeros specifies nothing and is no entry of the list.
      const K_VID_PROPS zeros{};
      const bool nothing = std::memcmp(&record, &zeros, sizeof record) == 0;
      for (size_t i = 0; !nothing && i < m_video[type].size(); ++i) {
        if (CompareVideoProps(&m_video[type][i], &record, 0)) {
          *index = static_cast<int32_t>(i);
          break;
        }
      }
    }
    OLECHAR text[kFormatNameChars];
    const HRESULT hr = NameOut(DescribeVideoFormat(&record, text), name);
    if (FAILED(hr)) return hr;
    return IsVideoPropsValid(&record) ? S_OK : S_FALSE;
  });
}

HRESULT KLiveFormats::AudioGetCount(eKFormatType type, int32_t* count) {
  if (BadType(type)) return E_INVALIDARG;
  return HResultBarrier([&] {
    RWLockGuard guard(&m_lock, true);
    // As with video, counting resets the list, here to 191 entries.
    BuildAudioList(type);
    if (count) *count = static_cast<int32_t>(m_audio[type].size());
    return S_OK;
  });
}

HRESULT KLiveFormats::AudioGetByIndex(eKFormatType type, int32_t index, K_AUD_PROPS* props, BSTR* name) {
  if (BadType(type)) return E_INVALIDARG;
  return HResultBarrier([&] {
    RWLockGuard guard(&m_lock, true);
    if (m_audio[type].empty()) BuildAudioList(type);
    if (index < 0 || index >= static_cast<int32_t>(m_audio[type].size())) return E_INVALIDARG;
    const K_AUD_PROPS entry = m_audio[type][static_cast<size_t>(index)];
    if (props) *props = entry;
    OLECHAR text[kFormatNameChars];
    return NameOut(DescribeAudioFormat(&entry, text), name);
  });
}

HRESULT KLiveFormats::AudioSet(eKFormatType type, const K_AUD_PROPS* given) {
  if (type == eKFT_Output) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    K_AUD_PROPS request = given ? *given : K_AUD_PROPS{};
    // Sets one bit at the last channel's position: 2 channels give 2, 8 give 128. Counts above 32
    // have no bit in the field and keep 0.
    if (request.nTrackSplitBits == 0 && request.nChannels > 0 && request.nChannels <= 32)
      request.nTrackSplitBits = static_cast<int32_t>(1u << (request.nChannels - 1));
    RWLockGuard guard(&m_lock, true);
    K_AUD_PROPS* stored = type == eKFT_Input ? &m_input.audProps : type == eKFT_Convert ? &m_convert.audProps : nullptr;
    // The override type ends here, as there is no audio override record.
    if (!stored) return E_INVALIDARG;
    // A negative channel count means no audio and must not be filled up from the stored record.
    if (IsAudioPropsValid(&request, false) && request.nChannels >= 0)
      request = ResolveOutputAudioProps(&request, stored);
    if (CompareAudioProps(&request, stored)) return S_FALSE;
    *stored = request;
    if (given) {
      if (m_audio[type].empty()) BuildAudioList(type);
      bool listed = false;
      for (const K_AUD_PROPS& a : m_audio[type]) listed = listed || SameAudioFormat(a, request);
      if (!listed) m_audio[type].push_back(request);
    }
    return S_OK;
  });
}

HRESULT KLiveFormats::AudioGet(eKFormatType type, K_AUD_PROPS* props, int32_t* index, BSTR* name) {
  if (type == eKFT_Override) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    RWLockGuard guard(&m_lock, true);
    K_AUD_PROPS record{};
    switch (type) {
      case eKFT_Input:
        record = m_input.audProps;
        break;
      case eKFT_Convert:
        record = m_convert.audProps;
        break;
      case eKFT_Output: {
        K_AV_PROPS out{};
        ComputeLocked(&out);
        record = out.audProps;
        break;
      }
      default:
        return E_INVALIDARG;
    }
    if (props) *props = record;
    if (index) {
      if (m_audio[type].empty()) BuildAudioList(type);
      *index = -1;
      // Zeros are not singled out as in VideoGet, so an unset record finds the all-zero entry at
      // index 0.
      for (size_t i = 0; i < m_audio[type].size(); ++i) {
        if (SameAudioFormat(m_audio[type][i], record)) {
          *index = static_cast<int32_t>(i);
          break;
        }
      }
    }
    OLECHAR text[kFormatNameChars];
    const HRESULT hr = NameOut(DescribeAudioFormat(&record, text), name);
    if (FAILED(hr)) return hr;
    // No audio is a definite choice and returns S_OK; S_FALSE is left for unset or incomplete
    // records.
    return (IsAudioPropsValid(&record, true) || record.nChannels < 0) ? S_OK : S_FALSE;
  });
}

int32_t KLiveFormats::ComputeOutputAVProps(K_AV_PROPS* out) {
  RWLockGuard guard(&m_lock, false);
  return ComputeLocked(out);
}

K_VID_PROPS KLiveFormats::OverrideVideo() {
  RWLockGuard guard(&m_lock, false);
  return m_override;
}

// Only reads members, so either lock mode will do. The flags compare against the input after the
// override, so overriding the rate, for example, does not by itself count as a difference.
int32_t KLiveFormats::ComputeLocked(K_AV_PROPS* outProps) {
  K_AV_PROPS input = m_input;
  ApplyVideoOverride(&input.vidProps, &m_override);
  K_AV_PROPS out = input;
  int32_t flags = 0;
  const K_VID_PROPS& cv = m_convert.vidProps;
  bool videoApplied = false;
  // A convert record with a standard format, or complete in itself, replaces the video whole,
  // override effects included. Otherwise only its pixel format and aspect are used; a lone width
  // or rate has no effect.
  if ((cv.eVideoFormat != 0 && cv.eVideoFormat != eKVF_Disabled) ||
      (cv.nWidth >= 1 && cv.nHeight != 0 && cv.nRowBytes != 0 && cv.fccType != 0)) {
    out.vidProps = cv;
    videoApplied = true;
  } else {
    if (cv.fccType != 0) {
      out.vidProps.fccType = cv.fccType;
      out.vidProps.nRowBytes = RowBytesOfFourCC(cv.fccType, out.vidProps.nWidth);
      videoApplied = true;
    }
    if (cv.nAspectX != 0 && cv.nAspectY != 0) {
      out.vidProps.nAspectX = cv.nAspectX;
      out.vidProps.nAspectY = cv.nAspectY;
      videoApplied = true;
    }
  }
  // Comes after the convert step so that it also holds when the convert record replaced
  // everything.
  if (m_override.eInterlace == eKI_OneField) {
    out.vidProps.eInterlace = eKI_Progressive;
    videoApplied = true;
  }
  if (videoApplied && !CompareVideoProps(&out.vidProps, &input.vidProps, 0)) flags |= 1;
  const K_AUD_PROPS& ca = m_convert.audProps;
  bool audioApplied = false;
  // Each audio field is replaced on its own: input 48000 Hz, 2 channels, 16 bits with a convert
  // record holding only 6 channels gives 48000 Hz, 6 channels, 16 bits and flag 2. A count of -1
  // also passes and switches audio off.
  if (ca.nChannels != 0) out.audProps.nChannels = ca.nChannels, audioApplied = true;
  if (ca.nBitsPerSample != 0) out.audProps.nBitsPerSample = ca.nBitsPerSample, audioApplied = true;
  if (ca.nSamplesPerSec > 0) out.audProps.nSamplesPerSec = ca.nSamplesPerSec, audioApplied = true;
  if (ca.nTrackSplitBits > 0) out.audProps.nTrackSplitBits = ca.nTrackSplitBits, audioApplied = true;
  // A new track split alone is passed on in the result but raises no flag.
  if (audioApplied && (out.audProps.nChannels != input.audProps.nChannels ||
                       out.audProps.nBitsPerSample != input.audProps.nBitsPerSample ||
                       out.audProps.nSamplesPerSec != input.audProps.nSamplesPerSec))
    flags |= 2;
  if (outProps) *outProps = out;
  return flags;
}
