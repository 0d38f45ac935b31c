// Low-level file access of the store. Every write goes through here so that
// the write hook sees it and so that whole records are replaced atomically;
// every access but a whole-record save first lets the record writer
// (store/writer.h) put what it holds on disk.
#pragma once
#include <cstdint>

// Reads up to len bytes from the start of the file; the rest of buf is left
// as it was. Bytes read, or -1 when the file cannot be opened. `whole`, when
// given, tells whether the file is a regular file of exactly len bytes that
// was read to the end.
int read_file_prefix(const char* path, uint8_t* buf, int len, bool* whole = nullptr);
// Reads up to len bytes at offset 0 of an open file. Bytes read or -1.
int read_fd_prefix(int fd, uint8_t* buf, int len);

// Creates a new file holding exactly len bytes. With exclusive set an
// existing file is left alone and -2 returned; otherwise it is truncated.
// 0, -1 on failure.
int create_file_whole(const char* path, const uint8_t* data, int len, bool exclusive);

// Replaces the whole content of an existing file by writing a temporary
// file beside it and renaming it over the old one. 0; -1 when the file does
// not exist (saves never create files); -2 when writing fails (the old file
// is then untouched). While the record writer runs (store/writer.h) the
// image is handed to it and 0 means "handed over".
int replace_file_whole(const char* path, const uint8_t* data, int len);
// The same, on this thread, now: what the record writer does.
int replace_file_now(const char* path, const uint8_t* data, int len);

// Writes len bytes at offset of an open file in one call. 0 or -1.
int write_fd_at(int fd, int64_t offset, const uint8_t* data, int len);
// The same on a file opened by path for update (never created). 0 or -1.
int write_path_at(const char* path, int64_t offset, const uint8_t* data, int len);

bool file_exists(const char* path);
// Opens an existing file for update; -1 when missing.
int open_for_update(const char* path);
void close_fd(int* fd);

// Path of a stamped file without creating folders or renaming legacy
// files (for saves, which only touch existing files). 0, -1, -2, -3.
int build_existing_path(char* out, int kind, const uint8_t* stamp, bool body);

// Reads a node's record and body (named by its list entry) into a zeroed
// node buffer, renaming legacy files, and normalises it. 0, -4, -5.
// `damaged` receives the kGuard* bits of the files that were not whole.
int read_node_files(const uint8_t* entry, uint8_t* buf, int* damaged);

// Copies a file that could not be read whole to "<path>.damaged" (or the
// next free of ...2 to ...9) before anything is written over it. True when
// the copy is on disk.
bool keep_damaged_file(const char* path);
