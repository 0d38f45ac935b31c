// Settings container and the three settings records: options ("config.cfg"),
// recent documents ("table.cfg") and the document settings record (the
// ".qdx" document file). Each record is a byte image of fixed size kept in a
// process-wide buffer and read or written whole through the enciphered
// container (AES-128-ECB per 256-byte chunk plus a 24-byte trailer).
//
// Defines: g_settings (SettingsState). Main thread only, except the first
// read of the document settings record on the document-opening thread.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kOptionsSize = 4096;
constexpr int kRecentSize = 43604;
constexpr int kDocSettingsSize = 2068;
constexpr int kChunkPlain = 256;
constexpr int kChunkCipher = 272;
constexpr int kTrailerSize = 24;
// File sizes of the three records in the container.
constexpr int kOptionsFileSize = 4376;
constexpr int kRecentFileSize = 46360;
constexpr int kDocFileSize = 2232;

// Options record.
constexpr int kOptActiveSlotOffset = 0;
constexpr int kOptActiveSlot = 6;
constexpr int kOptSlotCount = 13;
constexpr int kOptSlotSize = 300;
constexpr int kOptSlotsOffset = 1;
constexpr int kOptUserNameOffset = 3951;
constexpr int kOptUserNameCapacity = 32;
constexpr int kOptUserNameMaxText = 24;
// Within a slot.
constexpr int kSlotCodeOffset = 0;
constexpr int kSlotVersionMajorOffset = 1;
constexpr int kSlotVersionMinorOffset = 5;
constexpr int kSlotVersionBuildOffset = 9;
constexpr int kSlotOptionBytesOffset = 149;
constexpr int kOptionCount = 9;
constexpr int kVersionMajor = 3, kVersionMinor = 3, kVersionBuild = 300;

// Option indices.
enum Option {
  kOptionNoteRadar = 0,
  kOptionSingleClick = 1,
  kOptionHighRate = 2,
  kOptionGlobalCoords = 3,
  kOptionQuickNote = 4,
  kOptionIntelMode = 5,
  kOptionDepth = 6,
  kOptionColourFrame = 7,
  kOptionCounters = 8,
  // "显示全部关联": every link of the frame drawn. Its byte is the first of
  // the slot's reserved tail (slot offset 158, record offset 1959), zero in
  // every record written before, so the option starts off.
  kOptionAllLinks = 9,
};
constexpr int kOptionByteCount = kOptionAllLinks + 1;  // option bytes at slot offsets 149-158
constexpr int kOptAllLinksRecordOffset =
    kOptSlotsOffset + kOptActiveSlot * kOptSlotSize + kSlotOptionBytesOffset + kOptionAllLinks;
static_assert(kOptAllLinksRecordOffset == 1959);

// Recent-documents list.
constexpr int kRecentMax = 20;
constexpr int kRecentEntrySize = 2180;
constexpr int kRecentEntriesOffset = 4;
constexpr int kRecentLockedOffset = 0;
constexpr int kRecentInUseOffset = 1;
constexpr int kRecentNameOffset = 4;
constexpr int kRecentNameCapacity = 128;
constexpr int kRecentPathOffset = 132;
constexpr int kRecentPathCapacity = 2048;
constexpr int kRecentPathMaxText = 259;

// Document settings record.
constexpr int kDocBuildOffset = 28;
constexpr int kDocMajorOffset = 32;
constexpr int kDocMinorOffset = 36;
constexpr int kDocFrameIndexOffset = 44;
constexpr int kDocCodePageOffset = 48;
constexpr int kDocThemeOffset = 52;
constexpr int kDocWidthOffset = 82;
constexpr int kDocHeightOffset = 84;
constexpr int kDocLeftPanelOffset = 87;
constexpr int kDocWritingModeOffset = 88;
constexpr int kDocSearchShownOffset = 89;
constexpr int kDocPasswordOffset = 246;
constexpr int kDocPasswordCapacity = 32;
constexpr int kDocPasswordMaxText = 30;
constexpr int kDocSearchXOffset = 294;
constexpr int kDocSearchYOffset = 298;
constexpr int kDocSearchWidthOffset = 310;
constexpr int kDocSearchHeightOffset = 312;
constexpr int kDocCodePage = 2052;
constexpr int kDocTheme = 3;
constexpr int kDocMinWidth = 400, kDocMinHeight = 300;
// Fields written only at creation (and kept as found afterwards).
constexpr int kDocReserved53Offset = 53;      // i32 -1
constexpr int kDocCreationQuadOffset = 278;   // four i32: 77, 67, 77, 482
constexpr int kDocCreationPairOffset = 302;   // two u16: 338, 400
constexpr int kDocCreationPair2Offset = 306;  // the same pair again
constexpr int kDocReserved327Offset = 327;    // u8 1
constexpr int kDocReserved328Offset = 328;    // i32 430
constexpr int kDocReserved332Offset = 332;    // i32 67
// Defaults of a new document.
constexpr int kDocDefaultWidth = 1800, kDocDefaultHeight = 950;
constexpr int kDocDefaultLeftPanel = 1;
constexpr int kDocDefaultSearchX = 99999;  // the search panel has not been placed yet
constexpr int kDocDefaultSearchY = 167;
constexpr int kDocDefaultSearchWidth = 244, kDocDefaultSearchHeight = 300;
constexpr int kDocCreationQuad[4] = {77, 67, 77, 482};
constexpr int kDocCreationPair[2] = {338, 400};

// Options: the one-byte code of the active slot in a new record, and the
// default of every option byte (in every slot).
constexpr int kOptDefaultSlotCode = 5;
constexpr uint8_t kOptionDefaults[kOptionCount] = {1, 0, 1, 0, 0, 0, 0, 1, 1};

// Container key: the fixed ASCII-digit half; the other half comes from the seed.
constexpr char kContainerKeyDigits[] = "40715386";
constexpr int kContainerKeyDigitCount = 8;
constexpr int kSeedWarmupSteps = 9999;

struct SettingsState {
  uint8_t options[kOptionsSize];
  uint8_t recent[kRecentSize];
  uint8_t doc[kDocSettingsSize];
  char doc_path[kRecentPathCapacity];       // the open document file; empty: none
  char doc_workspace[kRecentPathCapacity];  // doc_path up to its last '.', plus '/'
  int doc_fd;                               // open for update and locked; -1 when closed
                                            // (only meaningful while doc_path is set)
  // Set when the open document file could not be read and no copy of its
  // bytes could be kept: nothing is written to it until another document is
  // opened. Written by open_document_settings; the UI tells the user once
  // (kDocUnsavedText) when the document has opened.
  bool doc_unsaved;
  int32_t cipher_random;  // state of the cipher generator
};

extern SettingsState g_settings;

// Closes an open document file and zeroes every record (doc_fd = -1).
void settings_reset();

// Little-endian field access on a record image.
uint32_t get_u32(const uint8_t* p);
uint16_t get_u16(const uint8_t* p);
void put_u32(uint8_t* p, uint32_t v);
void put_u16(uint8_t* p, uint16_t v);

// Container. encipher_record writes the file image of `len` plaintext bytes
// into out (capacity out_cap) and returns its size, or -1. decipher_record
// fills rec (exactly rec_len bytes) from a file image; returns 0, or -1 when
// the image is damaged (rec is then left unchanged). An image counts as
// damaged unless its trailer describes exactly rec_len plain bytes laid out as
// the writer lays them out and every chunk deciphers with valid padding.
int encipher_record(const uint8_t* rec, int len, uint8_t* out, int out_cap);
int decipher_record(const uint8_t* file, size_t file_len, uint8_t* rec, int rec_len);
size_t container_size(int record_len);
// The millisecond tick encipher_record seeds from (tick_count). Tests put
// their own clock here, so that two writes differ without waiting for it.
extern uint32_t (*g_container_tick)();

// Whole-file helpers. write_record_file writes a temporary file beside path
// and renames it over, so a failed write leaves the old file: 0 or -1.
// read_record_file: 0; -1 missing or unreadable; -2 present but damaged
// (wrong size, not a regular file, or failing decipher_record).
int write_record_file(const char* path, const uint8_t* rec, int len);
int read_record_file(const char* path, uint8_t* rec, int len);
// The same on an open descriptor (read from offset 0).
int read_record_fd(int fd, uint8_t* rec, int len);

// Options.
void read_options();
void write_options();
uint8_t* active_slot();
bool option_on(int option);
void set_option(int option, bool on);  // writes the record at once
// User name: always NUL-terminated. set_user_name keeps at most 24 bytes
// (never half a double-byte character), writes the record and returns the
// number of bytes kept.
const char* user_name();
int set_user_name(const char* name);

// Recent documents.
void read_recent();
void write_recent();
int recent_count();
uint8_t* recent_entry(int index);
int add_recent(const char* file_name, const char* path);
int find_recent(const char* path);
void promote_recent(int index);
void prune_recent();
// Startup step 7: in-use and locked flags of every entry.
void scan_recent_flags();

// Document settings. open_document_settings: 0 (also when the file cannot
// be created: the defaults stay in memory); -1 no usable path (empty, longer
// than 259 bytes, or without '.'); -2 another program holds the document
// (nothing is loaded and no document is open). A file that cannot be read is
// replaced by the defaults only after its bytes were copied aside (see
// keep_damaged_copy); without a copy it is left alone and doc_unsaved is set.
int open_document_settings(const char* path);
// Skipped while doc_unsaved is set.
void write_document_settings();
void close_document_settings();
// True when another open file description holds the document's lock.
bool document_in_use(const char* path);
// What the user is told once when doc_unsaved is set.
constexpr const char* kDocUnsavedText = "这个文档的设置无法读取，这次的修改不会保存。";

// Copies the whole content of fd (a file that could not be read) to the
// first free name of "<path>.damaged", "<path>.damaged2" ... "<path>.damaged9",
// synced to disk. False when every name is taken or the copy failed (no
// partial copy stays). Used for every file the program would otherwise
// write over without having read it.
bool keep_damaged_copy(int fd, const char* path);
