// The bank of sound effects: every ".wav" of a folder, each with one voice.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int MAX_SAMPLES = 100;

int InitWaveBank(WindowHandle window);  // 0 ready, 1 no output device, 2 not usable
void LoadWaveFolder(const char* folder);
int LoadWaveFile(const char* path);     // 1 loaded, 0 not
int FindSample(const char* name);       // 1..count, or -1
int PlaySample(int index, int flags);   // 1 playing, 0 not
int StopSample(int index);              // 1 stopped, 0 not
void ReleaseWaveBank();
