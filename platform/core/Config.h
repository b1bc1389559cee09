// Config.h — the plug-in's configuration record and the per-instance creation record.
#pragma once

// Everything a host wrapper needs to know about the plug-in, fixed at build time.
struct Config {
  int nParams = 0;
  int nPresets = 0;
  const char* channelIOStr = "";   // e.g. "0-2": no audio input, one stereo output
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0;           // 0xVVVVRRMM: 0x00030000 is 3.0.0
  int uniqueID = 0;                // four-character plug-in code
  int mfrID = 0;                   // four-character manufacturer code
  int latency = 0;                 // samples
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = false;
  int plugType = 0;                // 0 effect, 1 instrument, 2 MIDI effect
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
};

// Per-instance creation record handed to the plug-in's constructor. The host formats built
// here pass nothing through it.
struct InstanceInfo {};
