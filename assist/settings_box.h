// The AI settings box's view of chat.cfg: the functions the box calls to
// read and save the three settings, installed once at start-up.
//
// Defines no record; the settings file is read and written whole on each
// call (main thread).
#pragma once

// Gives the AI settings box (ui/dialogs.h) its reader and writer.
void assist_connect_settings_box();
