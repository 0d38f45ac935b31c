// Shared helpers: a scratch folder, files in it, and input pushed through
// the queues the window fills.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/input.h"

extern double g_test_now_ms;
double test_clock();

// A UTF-8 literal as plain bytes (narrow literals are GBK here).
inline const char* U(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A fresh folder under the temp path, removed again by remove_tree.
std::string make_scratch(const char* tag);
void remove_tree(const std::string& path);
void make_file(const std::string& path, const char* content = "x");
void make_folder(const std::string& path);

// Key press as the window sends it: key down, the character for the keys
// that have one, key up.
void push_key(int vk);
// Characters (GBK bytes) as the window sends them.
void push_text(const char* gbk);
void push_mouse(int msg, int x, int y, int flags = kButtonLeft, int wheel = 0);
