/*
 * Defines the plain records and numberings that describe pictures, sound, time and placement,
 * built from fixed-size fields so that they can be passed as raw bytes. The records nest: a
 * frame's report holds a time and an audio-video description, which in turn holds the video, audio
 * and ancillary parts. The stereo bits of a video format equal the stereo layout values, so code
 * moves between the two with the mask 0x1600. The compile-time checks at the end stop the build
 * when a checked size or offset changes.
 */
#pragma once
// The media records and enums the toolkit's interfaces pass. Their binary
// layout is shared with the core module: sizes and offsets are fixed and
// pinned below; every enum is 32-bit.
#include <cstddef>
#include <cstdint>

// Standard video formats: the base format in the low byte, stereo layout
// bits (AND 0x1600) above it.
enum eKVideoFormat : int32_t {
  // Custom is 0, so it tests as false and a zeroed record is custom. FindVideoFormat returns it
  // when nothing matches.
  eKVF_Custom = 0,
  // The values 1 to 33 are also row numbers of the table in video_format.cpp; renumbering one
  // would give it another format's size and rate.
  eKVF_NTSC = 1,
  eKVF_NTSC_2398 = 2,
  eKVF_NTSC_16x9 = 3,
  eKVF_PAL = 4,
  eKVF_PAL_16x9 = 5,
  eKVF_HD720_50p = 6,
  eKVF_HD720_5994p = 7,
  eKVF_HD720_60p = 8,
  eKVF_HD1080_2398p = 9,
  eKVF_HD1080_24p = 10,
  eKVF_HD1080_25p = 11,
  eKVF_HD1080_2997p = 12,
  eKVF_HD1080_30p = 13,
  // Interlaced names count fields, while the table holds frames: 50i has a rate of 25.0.
  eKVF_HD1080_50i = 14,
  eKVF_HD1080_5994i = 15,
  eKVF_HD1080_60i = 16,
  eKVF_HD1080_50p = 17,
  eKVF_HD1080_5994p = 18,
  eKVF_HD1080_60p = 19,
  eKVF_2K_2398p = 20,
  eKVF_2K_24p = 21,
  eKVF_2K_25p = 22,
  eKVF_4K_UHD_50i = 23,
  eKVF_4K_UHD_5994i = 24,
  eKVF_4K_UHD_60i = 25,
  eKVF_4K_UHD_2398p = 26,
  eKVF_4K_UHD_24p = 27,
  eKVF_4K_UHD_25p = 28,
  eKVF_4K_UHD_2997p = 29,
  eKVF_4K_UHD_30p = 30,
  eKVF_4K_DCI_2398p = 31,
  eKVF_4K_DCI_24p = 32,
  eKVF_4K_DCI_25p = 33,
  // The values 34 to 39 have no table row, so the lookups give them size and rate 0.
  eKVF_4K_UHD_50p = 34,
  eKVF_4K_UHD_5994p = 35,
  eKVF_4K_UHD_60p = 36,
  eKVF_4K_DCI_50p = 37,
  eKVF_4K_DCI_5994p = 38,
  eKVF_4K_DCI_60p = 39,
  // Neither custom nor valid: IsVideoPropsValid refuses it, and CompleteVideoProps returns at once
  // and leaves the record as it is.
  eKVF_Disabled = 40,
  // 0x206 is 0x200, side by side, plus 6, the 720 50p format. Without the bit 0x1000 both views
  // share one normal picture, so the frame size stays 1280 x 720.
  eKVF_3D_SbS_720_50p = 0x00000206,
  eKVF_3D_SbS_720_5994p = 0x00000207,
  eKVF_3D_SbS_720_60p = 0x00000208,
  eKVF_3D_SbS_1080_2398p = 0x00000209,
  eKVF_3D_SbS_1080_24p = 0x0000020A,
  eKVF_3D_SbS_1080_25p = 0x0000020B,
  eKVF_3D_SbS_1080_2997p = 0x0000020C,
  eKVF_3D_SbS_1080_30p = 0x0000020D,
  eKVF_3D_SbS_1080_50i = 0x0000020E,
  eKVF_3D_SbS_1080_5994i = 0x0000020F,
  eKVF_3D_SbS_1080_60i = 0x00000210,
  eKVF_3D_SbS_1080_50p = 0x00000211,
  eKVF_3D_SbS_1080_5994p = 0x00000212,
  eKVF_3D_SbS_1080_60p = 0x00000213,
  // The same scheme with 0x400, top and bottom: 0x411 is 0x400 plus 17, the 1080 50p format.
  eKVF_3D_TnB_720_50p = 0x00000406,
  eKVF_3D_TnB_720_5994p = 0x00000407,
  eKVF_3D_TnB_720_60p = 0x00000408,
  eKVF_3D_TnB_1080_2398p = 0x00000409,
  eKVF_3D_TnB_1080_24p = 0x0000040A,
  eKVF_3D_TnB_1080_25p = 0x0000040B,
  eKVF_3D_TnB_1080_2997p = 0x0000040C,
  eKVF_3D_TnB_1080_30p = 0x0000040D,
  eKVF_3D_TnB_1080_50p = 0x00000411,
  eKVF_3D_TnB_1080_5994p = 0x00000412,
  eKVF_3D_TnB_1080_60p = 0x00000413,
  // The bit 0x1000 gives each view full resolution: 0x1209 is 0x1000 + 0x200 + 9, and
  // VideoFormatFrameSize doubles its width from 1920 to 3840.
  eKVF_3D_Full_SbS_1080_2398p = 0x00001209,
  eKVF_3D_Full_SbS_1080_24p = 0x0000120A,
  eKVF_3D_Full_SbS_1080_25p = 0x0000120B,
  eKVF_3D_Full_SbS_1080_2997p = 0x0000120C,
  eKVF_3D_Full_SbS_1080_30p = 0x0000120D,
  eKVF_3D_Full_SbS_1080_50i = 0x0000120E,
  eKVF_3D_Full_SbS_1080_5994i = 0x0000120F,
  eKVF_3D_Full_SbS_1080_60i = 0x00001210,
  eKVF_3D_Full_SbS_720_50p = 0x00001206,
  eKVF_3D_Full_SbS_720_5994p = 0x00001207,
  eKVF_3D_Full_SbS_720_60p = 0x00001208,
  // With 0x1400 the height doubles instead, so 0x1409 is 1920 x 2160.
  eKVF_3D_Full_TnB_1080_2398p = 0x00001409,
  eKVF_3D_Full_TnB_1080_24p = 0x0000140A,
  eKVF_3D_Full_TnB_1080_25p = 0x0000140B,
  eKVF_3D_Full_TnB_1080_2997p = 0x0000140C,
  eKVF_3D_Full_TnB_1080_30p = 0x0000140D,
  eKVF_3D_Full_TnB_1080_50i = 0x0000140E,
  eKVF_3D_Full_TnB_1080_5994i = 0x0000140F,
  eKVF_3D_Full_TnB_1080_60i = 0x00001410,
  eKVF_3D_Full_TnB_720_50p = 0x00001406,
  eKVF_3D_Full_TnB_720_5994p = 0x00001407,
  eKVF_3D_Full_TnB_720_60p = 0x00001408,
};

// Pixel formats: FourCC codes, or the first 32 bits of a media subtype GUID.
enum eZTCC : int32_t {
  // Stands for no pixel format given: a custom record with it is not valid, and
  // VideoPropsFromFormat replaces it with the format's usual one.
  eZTCC_Default = 0,
  // The first character sits in the lowest byte: 0x72, 0x32, 0x31, 0x30 read as r210.
  eZTCC_r210 = 0x30313272,
  eZTCC_v210 = 0x30313276,
  eZTCC_I420 = 0x30323449,
  eZTCC_YV12 = 0x32315659,
  eZTCC_NV12 = 0x3231564E,
  eZTCC_YUY2 = 0x32595559,
  eZTCC_HDYC = 0x43594448,
  eZTCC_YVYU = 0x55595659,
  eZTCC_UYVY = 0x59565955,
  // This is 0xE436EB7D as a signed number; a value above 0x7FFFFFFF has to be written as a
  // negative in an int32_t enum.
  eZTCC_RGB24 = -466162819,
  eZTCC_RGB32 = -466162818,
  eZTCC_ARGB32 = 0x773C9AC0,
  eZTCC_RGB8 = -466162822,
  // The two GPU codes have no row in the pixel format table, so IsSupportedFourCC is false and
  // RowBytesOfProps gives 0 for them.
  eZTCC_GPU_YUV422 = 0x65FFAF79,
  eZTCC_GPU_RGB444 = 0x65FFAF80,
};

// Field order, and the deinterlace requests.
enum eKInterlace : int32_t {
  // Means not stated: VideoFieldOrder then uses the order of the video format, and FindVideoFormat
  // lets any order match.
  eKI_Default = 0,
  eKI_Field1First = 1,
  eKI_Field2First = 2,
  eKI_Progressive = 3,
  eKI_Inverse = 4,
  eKI_OneField = 5,
  // The two requests are separate bits above the order values 0 to 5. Completing a sized picture
  // with defaults replaces them by progressive.
  eKI_DeinterlaceF1 = 0x00000100,
  eKI_DeinterlaceF2 = 0x00000200,
};

// How a picture is fitted into another size.
enum eKScaleType : int32_t {
  eKST_Default = 0,
  // If either record has this value, CompareVideoProps no longer counts a different aspect as a
  // difference.
  eKST_IgnoreAR = 1,
  eKST_LetterBox = 2,
  eKST_Crop = 3,
  eKST_NoScale = 4,
};

// Stereo layout of a frame; bit 0x1000 marks the full-resolution forms.
enum eK3DFormat : int32_t {
  eK3D_None = 0,
  eK3D_Auto = 1,
  // The values equal the layout bits of eKVideoFormat, so format & 0x1600 can be cast straight to
  // this enum. Changing one side alone would break that cast.
  eK3D_SideBySide = 0x00000200,
  eK3D_TopAndBottom = 0x00000400,
  // Lies outside the mask 0x1600, so it is never derived from a video format.
  eK3D_Tile = 0x00000800,
  eK3D_FullFlag = 0x00001000,
  eK3D_FullSideBySide = 0x00001200,
  eK3D_FullTopAndBottom = 0x00001400,
};

// Flags of the ancillary data.
enum eKANCFlags : int32_t {
  eKAF_None = 0,
  eKAF_AL_Valid = 2,
};

// Frame flags. eKFF_Dup and eKFF_Pause include the break bit: a pause
// test needs both bits of 0x21.
enum eKFrameFlags : int32_t {
  eKFF_None = 0,
  eKFF_Break = 1,
  eKFF_Last = 2,
  // 17 is 0x10 plus the break bit, so a test for the break bit alone is also true for a repeat.
  eKFF_Dup = 17,
  eKFF_Pause = 33,
  eKFF_Live = 0x00000100,
  eKFF_Net = 0x00000200,
  eKFF_Reverse = 0x00001000,
  // Splits the word: run and source flags in the low 16 bits, the picture type in the four bits
  // above.
  eKFF_Main_Mask = 0x0000FFFF,
  // The types are numbers, not single bits: 0x30000 contains both 0x10000 and 0x20000. Mask with
  // eKFF_Type_Mask and compare the result; testing one bit would confuse them.
  eKFF_Intra = 0x00010000,
  eKFF_Predicted = 0x00020000,
  eKFF_Bidir_Predicted = 0x00030000,
  eKFF_S_GMC_VOP_MPEG4 = 0x00040000,
  eKFF_Switching_Intra = 0x00050000,
  eKFF_Switching_Predicted = 0x00060000,
  eKFF_BI = 0x00070000,
  eKFF_Type_Mask = 0x000F0000,
  // The names from here on are sums of the flags above: 0x1021 is eKFF_Reverse plus eKFF_Pause.
  eKFF_Reverse_Break = 0x00001001,
  eKFF_Reverse_Last = 0x00001002,
  eKFF_Reverse_Pause = 0x00001021,
  eKFF_Last_Break = 3,
  eKFF_Last_Dup = 19,
  eKFF_Last_Pause = 35,
  eKFF_Live_Break = 0x00000101,
  eKFF_Live_Last = 0x00000102,
  eKFF_Live_Last_Break = 0x00000103,
  eKFF_Net_Break = 0x00000201,
  eKFF_Net_Last = 0x00000202,
  eKFF_Net_Last_Break = 0x00000203,
  eKFF_Break_Intra = 0x00010001,
  eKFF_Break_Predicted = 0x00020001,
  eKFF_Break_Bidir_Predicted = 0x00030001,
  eKFF_Break_S_GMC_VOP_MPEG4 = 0x00040001,
  eKFF_Break_Switching_Intra = 0x00050001,
  eKFF_Break_Switching_Predicted = 0x00060001,
  eKFF_Break_BI = 0x00070001,
  eKFF_Reverse_Intra = 0x00011000,
  eKFF_Reverse_Predicted = 0x00021000,
  eKFF_Reverse_Bidir_Predicted = 0x00031000,
  eKFF_Reverse_S_GMC_VOP_MPEG4 = 0x00041000,
  eKFF_Reverse_Switching_Intra = 0x00051000,
  eKFF_Reverse_Switching_Predicted = 0x00061000,
  eKFF_Reverse_BI = 0x00071000,
  // Three parts in one value: 0x11001 is reverse, break and intra, and the type mask gives back
  // 0x10000.
  eKFF_Reverse_Break_Intra = 0x00011001,
  eKFF_Reverse_Break_Predicted = 0x00021001,
  eKFF_Reverse_Break_Bidir_Predicted = 0x00031001,
  eKFF_Reverse_Break_S_GMC_VOP_MPEG4 = 0x00041001,
  eKFF_Reverse_Break_Switching_Intra = 0x00051001,
  eKFF_Reverse_Break_Switching_Predicted = 0x00061001,
  eKFF_Reverse_Break_BI = 0x00071001,
  eKFF_Net_Intra = 0x00010200,
  eKFF_Net_Predicted = 0x00020200,
  eKFF_Net_Bidir_Predicted = 0x00030200,
  eKFF_Net_S_GMC_VOP_MPEG4 = 0x00040200,
  eKFF_Net_Switching_Intra = 0x00050200,
  eKFF_Net_Switching_Predicted = 0x00060200,
  eKFF_Net_BI = 0x00070200,
  eKFF_Net_Break_Intra = 0x00010201,
  eKFF_Net_Break_Predicted = 0x00020201,
  eKFF_Net_Break_Bidir_Predicted = 0x00030201,
  eKFF_Net_Break_S_GMC_VOP_MPEG4 = 0x00040201,
  eKFF_Net_Break_Switching_Intra = 0x00050201,
  eKFF_Net_Break_Switching_Predicted = 0x00060201,
  eKFF_Net_Break_BI = 0x00070201,
};

// Timecode flags; source timecode adds 0x1000, user timecode 0x2000.
enum eKTimecodeFlags : int32_t {
  eKTCF_NonDropFrame = 0,
  eKTCF_DropFrame = 1,
  // The rate bits stand for nominal rates: TimecodeFromFrameCount rounds first, so 23.976 also
  // gets this flag.
  eKTCF_Rate_24 = 16,
  eKTCF_Rate_25 = 32,
  // 65 is the 30 rate bit, 64, plus the drop-frame bit, 1.
  eKTCF_Rate_30_DF = 65,
  eKTCF_Rate_30 = 64,
  // Covers the rate bits and the two progressive bits as well, so a masked value of 0x120 still
  // has to be split to find the 25 in it.
  eKTCF_Rate = 0x00000FF0,
  eKTCF_Progressive_Even_Frame = 0x00000100,
  eKTCF_Progressive_Odd_Frame = 0x00000200,
  // The 50 and 60 rates have no bit of their own. They are the half rate plus a progressive bit:
  // 0x120 is 0x100 + 0x20, and 0x141 also carries drop frame.
  eKTCF_Rate_50 = 0x00000120,
  eKTCF_Rate_60_DF = 0x00000141,
  eKTCF_Rate_60 = 0x00000140,
  eKTCF_Rate_50_Even = 0x00000220,
  eKTCF_Rate_60_DF_Even = 0x00000241,
  eKTCF_Rate_60_Even = 0x00000240,
  eKTCF_LocalTimeTC = 0x00010000,
  // The sign bit alone. It is written as a subtraction because 2147483648 does not fit in an int.
  // TimecodeFromFrameCount returns it, with zero time fields, for a negative count.
  eKTCF_Invalid = -2147483647 - 1,
  // The values below repeat the plain ones with this bit added: 0x1041 is source, rate 30 and drop
  // frame.
  eKTCF_SrcTC = 0x00001000,
  eKTCF_SrcTC_DropFrame = 0x00001001,
  eKTCF_SrcTC_Rate_24 = 0x00001010,
  eKTCF_SrcTC_Rate_25 = 0x00001020,
  eKTCF_SrcTC_Rate_30_DF = 0x00001041,
  eKTCF_SrcTC_Rate_30 = 0x00001040,
  eKTCF_SrcTC_Progressive_Even_Frame = 0x00001100,
  eKTCF_SrcTC_Progressive_Odd_Frame = 0x00001200,
  eKTCF_SrcTC_Rate_50 = 0x00001120,
  eKTCF_SrcTC_Rate_60_DF = 0x00001141,
  eKTCF_SrcTC_Rate_60 = 0x00001140,
  eKTCF_SrcTC_Rate_50_Even = 0x00001220,
  eKTCF_SrcTC_Rate_60_DF_Even = 0x00001241,
  eKTCF_SrcTC_Rate_60_Even = 0x00001240,
  eKTCF_UserTC = 0x00002000,
  eKTCF_UserTC_DropFrame = 0x00002001,
  eKTCF_UserTC_Rate_24 = 0x00002010,
  eKTCF_UserTC_Rate_25 = 0x00002020,
  eKTCF_UserTC_Rate_30_DF = 0x00002041,
  eKTCF_UserTC_Rate_30 = 0x00002040,
  eKTCF_UserTC_Progressive_Even_Frame = 0x00002100,
  eKTCF_UserTC_Progressive_Odd_Frame = 0x00002200,
  eKTCF_UserTC_Rate_50 = 0x00002120,
  eKTCF_UserTC_Rate_60_DF = 0x00002141,
  eKTCF_UserTC_Rate_60 = 0x00002140,
  eKTCF_UserTC_Rate_50_Even = 0x00002220,
  eKTCF_UserTC_Rate_60_DF_Even = 0x00002241,
  eKTCF_UserTC_Rate_60_Even = 0x00002240,
};

// Kinds of frame clone.
enum eKFrameClone : int32_t {
  eKFC_Props = 0,
  eKFC_Video = 1,
  eKFC_VideoRef = 2,
  eKFC_Audio = 16,
  // 18 is 16 for audio plus 2 for a video reference.
  eKFC_VideoRef_Audio = 18,
  eKFC_Data = 0x00000100,
  eKFC_Obj = 0x00000200,
  eKFC_Data_Audio = 0x00000110,
  eKFC_ObjData_Audio = 0x00000310,
  // The two widest kinds both add data, objects and audio, 0x310, and differ in the video part: 2
  // here for a reference, 1 in eKFC_Full.
  eKFC_Reference = 0x00000312,
  eKFC_Full = 0x00000311,
};

// Units of a ZT_RECT.
enum eZTRectType : int32_t {
  eZTRT_Absolute = 0,
  eZTRT_Relative = 1,
  eZTRT_FixedCC_14x32 = 2,
  eZTRT_Fixed14 = 14,
  eZTRT_Fixed20 = 20,
  eZTRT_Fixed24 = 24,
  eZTRT_Fixed32 = 32,
  eZTRT_Fixed40 = 40,
};

// Text placement; the justify and right-aligned names share values.
enum eZTTextFlags : int32_t {
  eZTTF_TopLeft = 0,
  eZTTF_TopCenter = 1,
  eZTTF_TopRight = 2,
  // In the top row justify, 3, and right, 2, are distinct. In the center and bottom rows the two
  // names have one value, so they cannot be told apart there.
  eZTTF_TopJustify = 3,
  eZTTF_CenterLeft = 16,
  eZTTF_Center = 17,
  eZTTF_CenterRight = 18,
  eZTTF_CenterJustify = 18,
  eZTTF_BottomLeft = 32,
  eZTTF_BottomCenter = 33,
  eZTTF_BottomRight = 34,
  eZTTF_BottomJustify = 34,
  // The masks split a placement: 0x111 & 3 is 1, horizontally centered, and 0x111 & 48 is 16,
  // vertically centered.
  eZTTF_HPos_Mask = 3,
  eZTTF_VPos_Mask = 48,
  eZTT_WordBreaks = 0x00000100,
  eZTT_RightToLeft = 0x00000200,
  eZTT_Vertical = 0x00000400,
  // The WB names are eZTT_WordBreaks, 0x100, plus the placement of the same name.
  eZTTF_WB_TopLeft = 0x00000100,
  eZTTF_WB_TopCenter = 0x00000101,
  eZTTF_WB_TopRight = 0x00000102,
  eZTTF_WB_TopJustify = 0x00000103,
  eZTTF_WB_CenterLeft = 0x00000110,
  eZTTF_WB_Center = 0x00000111,
  eZTTF_WB_CenterRight = 0x00000112,
  eZTTF_WB_CenterJustify = 0x00000112,
  eZTTF_WB_BottomLeft = 0x00000120,
  eZTTF_WB_BottomCenter = 0x00000121,
  eZTTF_WB_BottomRight = 0x00000122,
  eZTTF_WB_BottomJustify = 0x00000122,
  eZTTF_FirstField = 0x00001000,
  eZTTF_SecondField = 0x00002000,
};

// Overlay fitting and field choice.
enum eZTOverlayFlags : int32_t {
  eZTOF_NoScale = 0,
  eZTOF_LetterBox = 1,
  eZTOF_Crop = 2,
  eZTOF_NoAR = 4,
  // The scale choice is in the low four bits, clear of the field flags, which have the same values
  // as in eZTTextFlags.
  eZTOF_ScaleMask = 15,
  eZTOF_FirstField = 0x00001000,
  eZTOF_SecondField = 0x00002000,
};

// Cursor kinds: the platform's standard cursor identifiers; 0 hides the cursor.
enum eKCursorType : int32_t {
  // These match the Win32 IDC_ numbers (IDC_ARROW is 32512, or 0x7F00), so they must not be
  // renumbered.
  eKCT_ARROW = 0x00007F00,
  eKCT_IBEAM = 0x00007F01,
  eKCT_WAIT = 0x00007F02,
  eKCT_CROSS = 0x00007F03,
  eKCT_UPARROW = 0x00007F04,
  eKCT_SIZE = 0x00007F80,
  eKCT_ICON = 0x00007F81,
  eKCT_SIZENWSE = 0x00007F82,
  eKCT_SIZENESW = 0x00007F83,
  eKCT_SIZEWE = 0x00007F84,
  eKCT_SIZENS = 0x00007F85,
  eKCT_SIZEALL = 0x00007F86,
  eKCT_NO = 0x00007F88,
  eKCT_HAND = 0x00007F89,
  eKCT_APPSTARTING = 0x00007F8A,
  eKCT_NOCURSOR = 0,
};

// What a property information request asks for.
enum eKInfoType : int32_t {
  eKIT_Help = 0,
  eKIT_Type = 1,
  eKIT_Default = 2,
  eKIT_Values = 3,
  eKIT_Min = 4,
  eKIT_Max = 5,
  eKIT_Node = 6,
};

// Device kinds of the device lists.
enum eZTDeviceType : int32_t {
  eZTDT_Video = 0,
  eZTDT_Audio = 1,
  eZTDT_ExtAudio = 2,
  // A number of its own, not a union: eZTDT_Video is 0 and has no bit to combine.
  eZTDT_All = 3,
};

// Option lists of a writer.
enum eZTWriterOption : int32_t {
  eZTWO_Format = 0,
  eZTWO_VideoCodec = 1,
  eZTWO_AudioCodec = 2,
};

// Which of an object's formats a format call addresses.
enum eKFormatType : int32_t {
  eKFT_Input = 0,
  eKFT_Convert = 1,
  eKFT_Override = 2,
  eKFT_Output = 3,
};

// A video format of a frame or of an object's input or output.
struct alignas(8) K_VID_PROPS {
  // When this is not custom, zero fields of the record can be filled from the format's table row
  // by CompleteVideoProps.
  eKVideoFormat eVideoFormat;
  eZTCC fccType;
  // 0 means not stated. Completion also makes the width even for pictures that are not RGB.
  int32_t nWidth;
  // Rows. An RGB picture with a height above 0 is stored bottom-up (its last
  // display row first), one with a negative height top-down; other pictures
  // are always top-down. Sizes and aspects use the magnitude.
  int32_t nHeight;
  // Distance from row to row, which may include padding. Completion raises a value below the
  // minimum for the pixel format but keeps a larger one.
  int32_t nRowBytes;
  eKInterlace eInterlace;
  // The aspect counts only when both are non-zero.
  int16_t nAspectX;
  // When one half of the aspect is 0, completion clears the other too.
  int16_t nAspectY;
  // Frames per second, also for interlaced pictures. It starts at offset 32, after four bytes of
  // padding.
  double dblRate;
  eKScaleType eScaleType;
  // Overwritten from the format's bits when the completed format has a stereo layout, otherwise
  // kept.
  eK3DFormat e3DFormat;
};

// Four 32-bit fields without padding: 16 bytes, which fill offsets 48 to 64 of K_AV_PROPS exactly.
struct K_AUD_PROPS {
  int32_t nChannels;
  int32_t nSamplesPerSec;
  int32_t nBitsPerSample;
  int32_t nTrackSplitBits;
};

// Audio meters, one value per channel.
struct K_AUDIO_LOUDNESS {
  // The arrays have a fixed room of 32 entries whatever the channel count, since a size that
  // varied would move the fields behind them.
  float arrVUMeter[32];
  float arrVUPeaks[32];
  float arrRMS[32];
  float arrEBUMode_M[32];
  float arrEBUMode_S[32];
  float arrEBUMode_I[32];
  float arrPeaks_QPPM[32];
  float arrPeaks_TPL[32];
  // Follows eight arrays of 128 bytes, hence offset 1024.
  int32_t nValidChannels;
  int32_t nValidTracks;
  int32_t nTracksSplitBit;
};

// Holds nothing wider than 4 bytes, so the first meter block starts at offset 4 without padding.
struct K_ANC_DATA {
  eKANCFlags eFlags;
  K_AUDIO_LOUDNESS audOriginal;
  K_AUDIO_LOUDNESS audOutput;
};

struct alignas(8) K_AV_PROPS {
  K_VID_PROPS vidProps;
  K_AUD_PROPS audProps;
  K_ANC_DATA ancData;
  // A 32-bit integer rather than a bool, whose size the language does not fix; it fills the record
  // to 2144 bytes.
  int32_t bLocked;
};

struct K_TIMECODE {
  int32_t nHours;
  int32_t nMinutes;
  int32_t nSeconds;
  int32_t nFrames;
  eKTimecodeFlags eTCFlags;
  // TimecodeFromFrameCount leaves this at 0.
  int32_t nExtraCounter;
};

// Start and end in 100-ns units. Start, end and flags all 0: no time stamp.
struct alignas(8) K_TIME {
  // One second is 10,000,000 units, so a frame at 25 per second lasts 400,000.
  int64_t rtStartTime;
  int64_t rtEndTime;
  K_TIMECODE tcFrame;
  // Ends at offset 44; the 8-byte alignment pads the record to 48.
  eKFrameFlags eFFlags;
};

// Marks the frame of a time as the first of a new run: the break bit set,
// a repeat's and a pause's bits cleared, every other flag kept.
inline void SetBreak(K_TIME* time) { time->eFFlags = static_cast<eKFrameFlags>((time->eFFlags & ~0x31) | eKFF_Break); }

// Everything a frame reports in one call; the data addresses travel in 64-bit fields.
struct alignas(8) ZT_FRAME_INFO {
  int64_t llVideoID;
  K_TIME mTime;
  K_AV_PROPS avProps;
  // Offset 2200 is 8 for the identifier, 48 for the time and 2144 for the properties, so growth in
  // a nested record moves all that follows.
  uint32_t cbAudio;
  uint32_t cbVideo;
  // A 64-bit integer instead of a pointer keeps the offsets equal in 32-bit and 64-bit builds.
  int64_t lpVideo;
  int64_t lpAudio;
  int32_t lAudioSamples;
  uint32_t dwProcessID;
  int32_t nDataCount;
  int32_t nObjCount;
  int32_t nStrCount;
};

// The four numbers have no unit of their own: eRectType must be set and read with them.
struct alignas(8) ZT_RECT {
  double dblPosX;
  double dblPosY;
  double dblWidth;
  double dblHeight;
  eZTRectType eRectType;
};

// The alignment is checked with the size because 32-bit ABIs may align double to 4 bytes;
// alignas(8) on the record settles it.
static_assert(sizeof(K_VID_PROPS) == 48 && alignof(K_VID_PROPS) == 8);
static_assert(offsetof(K_VID_PROPS, fccType) == 4 && offsetof(K_VID_PROPS, nWidth) == 8 &&
              offsetof(K_VID_PROPS, nHeight) == 12 && offsetof(K_VID_PROPS, nRowBytes) == 16 &&
              offsetof(K_VID_PROPS, eInterlace) == 20 && offsetof(K_VID_PROPS, nAspectX) == 24 &&
              offsetof(K_VID_PROPS, nAspectY) == 26 && offsetof(K_VID_PROPS, dblRate) == 32 &&
              offsetof(K_VID_PROPS, eScaleType) == 40 && offsetof(K_VID_PROPS, e3DFormat) == 44);
static_assert(sizeof(K_AUD_PROPS) == 16 && offsetof(K_AUD_PROPS, nTrackSplitBits) == 12);
static_assert(sizeof(K_AUDIO_LOUDNESS) == 1036 && offsetof(K_AUDIO_LOUDNESS, arrVUPeaks) == 128 &&
              offsetof(K_AUDIO_LOUDNESS, arrRMS) == 256 && offsetof(K_AUDIO_LOUDNESS, arrEBUMode_M) == 384 &&
              offsetof(K_AUDIO_LOUDNESS, arrEBUMode_S) == 512 && offsetof(K_AUDIO_LOUDNESS, arrEBUMode_I) == 640 &&
              offsetof(K_AUDIO_LOUDNESS, arrPeaks_QPPM) == 768 && offsetof(K_AUDIO_LOUDNESS, arrPeaks_TPL) == 896 &&
              offsetof(K_AUDIO_LOUDNESS, nValidChannels) == 1024 && offsetof(K_AUDIO_LOUDNESS, nValidTracks) == 1028 &&
              offsetof(K_AUDIO_LOUDNESS, nTracksSplitBit) == 1032);
// 4 + 1036 = 1040 for the second block, and 1040 + 1036 = 2076 in all.
static_assert(sizeof(K_ANC_DATA) == 2076 && offsetof(K_ANC_DATA, audOriginal) == 4 &&
              offsetof(K_ANC_DATA, audOutput) == 1040);
static_assert(sizeof(K_AV_PROPS) == 2144 && alignof(K_AV_PROPS) == 8 && offsetof(K_AV_PROPS, audProps) == 48 &&
              offsetof(K_AV_PROPS, ancData) == 64 && offsetof(K_AV_PROPS, bLocked) == 2140);
static_assert(sizeof(K_TIMECODE) == 24 && offsetof(K_TIMECODE, eTCFlags) == 16 &&
              offsetof(K_TIMECODE, nExtraCounter) == 20);
static_assert(sizeof(K_TIME) == 48 && alignof(K_TIME) == 8 && offsetof(K_TIME, rtEndTime) == 8 &&
              offsetof(K_TIME, tcFrame) == 16 && offsetof(K_TIME, eFFlags) == 40);
// When a nested record changes deliberately, these numbers have to be worked out again, from the
// innermost record outwards.
static_assert(sizeof(ZT_FRAME_INFO) == 2248 && offsetof(ZT_FRAME_INFO, mTime) == 8 &&
              offsetof(ZT_FRAME_INFO, avProps) == 56 && offsetof(ZT_FRAME_INFO, cbAudio) == 2200 &&
              offsetof(ZT_FRAME_INFO, cbVideo) == 2204 && offsetof(ZT_FRAME_INFO, lpVideo) == 2208 &&
              offsetof(ZT_FRAME_INFO, lpAudio) == 2216 && offsetof(ZT_FRAME_INFO, lAudioSamples) == 2224 &&
              offsetof(ZT_FRAME_INFO, dwProcessID) == 2228 && offsetof(ZT_FRAME_INFO, nDataCount) == 2232 &&
              offsetof(ZT_FRAME_INFO, nObjCount) == 2236 && offsetof(ZT_FRAME_INFO, nStrCount) == 2240);
static_assert(sizeof(ZT_RECT) == 40 && offsetof(ZT_RECT, eRectType) == 32);
