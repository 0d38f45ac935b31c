// The note radar: expanding circles around the front node of the board
// while the note-radar option is on, restarting once they have grown past
// half the window width plus 300. A few pulses mark a node that has just
// come to the front; then the radar rests, so an idle board draws nothing.
//
// Defines: g_radar (RadarState). Main thread only.
#pragma once
#include "store/records.h"

struct IMAGE;

// [SECTION] CONSTANTS

constexpr float kRadarStartRadius = 1.0f;
constexpr float kRadarStartRed = 30, kRadarStartGreen = 132, kRadarStartBlue = 210;
constexpr float kRadarColourCeiling = 249;  // a component stops growing here
constexpr float kRadarRedStep = 1.0f, kRadarGreenStep = 0.58f, kRadarBlueStep = 0.3f;
constexpr float kRadarGrowthHighRate = 4.5f;  // per frame at 60 frames per second
constexpr float kRadarGrowth = 8.6f;          // per frame at 30
constexpr int kRadarInnerGap = 70;            // the inner circle follows this far behind
constexpr int kRadarRestartBeyond = 300;      // past half the window width
constexpr int kRadarStepRate = 60;            // step unit u = 60 / foreground rate
constexpr int kRadarNoOwner = -1;
constexpr int kRadarPulsesPerFront = 3;  // pulses for a node that came to the front
constexpr int kRadarMarkOn = 1, kRadarMarkOff = -1;

// [SECTION] RECORDS

struct RadarView {
  float radius;
  float red, green, blue;
  int active;  // kRadarMarkOn while this view is the radar's node
};

struct RadarState {
  int owner;        // view whose pulse runs; kRadarNoOwner: restart on the next frame
  int front;        // the front view the pulses were counted for
  int pulses_left;  // pulses still to run for it
  RadarView views[kFrameNodeCapacity];
};

extern RadarState g_radar;

// [SECTION] INTERFACE

void radar_reset();
// One view's step: the circles into target at the view's centre, then the
// growth. Only the front view of the draw order (`topmost`) draws.
void radar_step(IMAGE* target, int view, int topmost, int centre_x, int centre_y);
// Every built view of the open board, once per drawn frame; keeps the
// frame rate up while a pulse runs.
void radar_draw_board(IMAGE* target);
