// Snapshot.cpp — vesknimbo-snapshot: draws VeskNimbo's editor off-screen and writes it as a PNG.
//
//   vesknimbo-snapshot OUT.png [--scale S] [--about] [--resources DIR] [--set NAME=VALUE ...]
//
// The editor is opened as a host opens it: MakePlug, the reset pass over every parameter, the
// --set values (plain values, "Cutoff=0.2"), the graphics factory and the layout; --about then
// shows the About panel as a click on its hot zone would. --scale is the editor's drawing scale
// (0.5 to 4, as the corner handle allows); the picture is 600 × 190 times that.
// The assets are looked up in the VESK_RESOURCES folder when that is set, then in --resources DIR,
// then in the bundle installed beside the tool (PREFIX/bin/vesknimbo-snapshot takes
// PREFIX/lib/vst3/VeskNimbo.vst3/Contents/Resources), and for the build tree's own tool, which has
// no bundle there, in the build's generated asset folder.
//
// The PNG is written as the renderer writes its files (OutputFile.h): OUT.png is replaced only by
// a complete picture, a symbolic link's target is written, and devices, FIFOs and folders are
// refused. A name that does not end in .png (any case) is refused, as the picture is PNG only.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphics.h"
#include "IGraphicsEditor.h"
#include "IGraphicsResources.h"
#include "IPlugBase.h"
#include "OutputFile.h"
#include "ParamSetting.h"
#include "ProgramPath.h"

#ifndef VESK_BUILD_ASSETS_DIR
#define VESK_BUILD_ASSETS_DIR ""
#endif

namespace {

constexpr int kAboutPanelTag = 0;

void PrintUsage(FILE* to) {
  std::fprintf(to,
               "usage: vesknimbo-snapshot OUT.png [--scale S] [--about] [--resources DIR] [--set NAME=VALUE ...]\n"
               "  OUT.png            replaced only by a complete picture; a symbolic link's target is written\n"
               "  --scale S          drawing scale, 0.5 to 4 (default 1)\n"
               "  --about            show the About panel\n"
               "  --resources DIR    folder of the editor's assets (default: the installed bundle's, or the\n"
               "                     build's for the tool in the build tree)\n"
               "  --set NAME=VALUE   a parameter's plain value, e.g. --set Cutoff=0.2 --set Waveform=2\n"
               "  --version          print the version\n");
}

// A wrong command line: the problem, then the usage, on stderr. Returns the exit code, 2.
int Usage(const char* message) {
  std::fprintf(stderr, "vesknimbo-snapshot: %s\n", message);
  PrintUsage(stderr);
  return 2;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder that holds a path: "/opt/vesk/bin" for "/opt/vesk/bin/vesknimbo-snapshot", "" for "/bin".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The resources of the bundle installed beside the tool when there are any, else the build
// tree's asset folder while that exists; else the installed place, for the warning to name.
std::string DefaultResources() {
  const std::string program = vesk::tools::ProgramPath();
  if (program.empty()) return VESK_BUILD_ASSETS_DIR;
  const std::string installed = ParentOf(ParentOf(program)) + "/lib/vst3/VeskNimbo.vst3/Contents/Resources";
  if (IsFolder(installed)) return installed;
  if (IsFolder(VESK_BUILD_ASSETS_DIR)) return VESK_BUILD_ASSETS_DIR;
  return installed;
}

// Whether the name ends in .png, in any case (".png" alone names no picture).
bool NamesAPng(const std::string& path) {
  const std::string name = path.substr(path.find_last_of('/') + 1);
  return name.size() > 4 && vesk::tools::LowerCaseExtension(name) == ".png";
}

struct Options {
  std::string out;
  double scale = 1.0;
  bool about = false;
  std::string resources = DefaultResources();
  std::vector<vesk::tools::ParamSetting> sets;  // as given
};

// Returns 0 on success, else the exit code after printing the problem.
int ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return -1;
    } else if (arg == "--version") {
      std::printf("vesknimbo-snapshot %s\n", VESK_VERSION);
      return -1;
    } else if (arg == "--about") {
      options.about = true;
    } else if (arg == "--scale") {
      const char* text = next("scale");
      if (text == nullptr || !vesk::tools::ParseNumber(text, options.scale) || options.scale < 0.5 ||
          options.scale > 4.0)
        return Usage("--scale needs a number from 0.5 to 4");
    } else if (arg == "--resources") {
      const char* text = next("resources");
      if (text == nullptr || *text == '\0') return Usage("--resources needs a folder");
      options.resources = text;
    } else if (arg == "--set") {
      const char* text = next("set");
      if (text == nullptr) return Usage("--set needs NAME=VALUE");
      vesk::tools::ParamSetting setting;
      std::string error;
      if (!vesk::tools::SplitParamSetting(text, setting, error)) return Usage(error.c_str());
      options.sets.push_back(setting);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (options.out.empty()) {
      options.out = arg;
    } else {
      return Usage("only one output file");
    }
  }
  if (options.out.empty()) return Usage("no output file given");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int code = ParseOptions(argc, argv, options); code != 0) return code < 0 ? 0 : code;
  // Where the picture goes is checked before anything is drawn, as the renderer checks its output:
  // where the path leads, then its extension.
  vesk::tools::OutputFile file;
  std::string error;
  if (!vesk::tools::OutputFile::Check(options.out, error)) {
    std::fprintf(stderr, "vesknimbo-snapshot: %s\n", error.c_str());
    return 1;
  }
  if (!NamesAPng(options.out)) {
    std::fprintf(stderr, "vesknimbo-snapshot: cannot write %s: the picture is a PNG, so its name must end in .png\n",
                 options.out.c_str());
    return 2;
  }
  if (!file.Open(options.out, error)) {
    std::fprintf(stderr, "vesknimbo-snapshot: %s\n", error.c_str());
    return 1;
  }

  // The instance, as a host makes it: creation, then every parameter from its default.
  std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo{}));
  if (!plug) {
    std::fprintf(stderr, "vesknimbo-snapshot: the plug-in could not be created\n");
    return 1;
  }
  plug->OnParamReset(kReset);

  // The --set values, read as the renderer reads them (ParamSetting.h).
  std::vector<vesk::tools::SettableParam> settable;
  for (int i = 0; i < plug->NParams(); ++i) {
    const IParam& param = *plug->GetParam(i);
    settable.push_back({param.GetName(), param.GetMin(), param.GetMax(), param.TakesWholeValues()});
  }
  for (const vesk::tools::ParamSetting& setting : options.sets) {
    int idx = -1;
    double value = 0.0;
    if (!vesk::tools::ResolveParamSetting(setting, settable, idx, value, error)) {
      std::fprintf(stderr, "vesknimbo-snapshot: %s\n", error.c_str());
      return 2;
    }
    plug->SetParameterValueFromHost(idx, plug->GetParam(idx)->ToNormalized(value), kHost);
  }

  // The asset folder is handed to each new graphics context before the layout loads from it.
  if (!options.resources.empty()) {
    auto factory = plug->mMakeGraphicsFunc;
    const std::string folder = options.resources;
    plug->mMakeGraphicsFunc = [factory, folder]() -> IGraphics* {
      IGraphics* graphics = factory ? factory() : nullptr;
      if (graphics != nullptr) graphics->AddResourcePath(folder.c_str());
      return graphics;
    };
  }

  IEditorSession session(*plug);
  IGraphics* graphics = session.GetGraphics();
  if (graphics == nullptr) {
    std::fprintf(stderr, "vesknimbo-snapshot: this build of the plug-in has no editor\n");
    return 1;
  }
  // Missing assets draw nothing; say so rather than leave an empty picture unexplained.
  int foundScale = 0;
  if (FindBitmapFile(graphics->GetResourcePaths(), "bg.png", 1, foundScale).empty()) {
    std::string folders;
    for (const std::string& folder : graphics->GetResourcePaths()) folders += " " + folder;
    std::fprintf(stderr, "vesknimbo-snapshot: warning: the editor's pictures were not found (looked in:%s); "
                 "set VESK_RESOURCES or --resources\n", folders.empty() ? " nothing" : folders.c_str());
  }
  graphics->SetScale(static_cast<float>(options.scale));
  if (options.about) {
    IControl* about = graphics->GetControlWithTag(kAboutPanelTag);
    if (about != nullptr) about->Hide(false);
  }
  graphics->DrawAll();
  errno = 0;
  if (!graphics->WritePNG(file.WritablePath().c_str())) {
    std::fprintf(stderr, "vesknimbo-snapshot: cannot write %s: %s\n", options.out.c_str(),
                 errno != 0 ? std::strerror(errno) : "the picture could not be encoded");
    return 1;
  }
  if (!file.Commit(error)) {
    std::fprintf(stderr, "vesknimbo-snapshot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
