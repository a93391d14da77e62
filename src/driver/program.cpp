/*
 * Runs the whole program as one Program object: Run checks the DOS version and command line, sets
 * up the screen and installs the system hooks, then passes Work's exit code through ShutDown,
 * which removes the hooks and restores the screen. Work loads settings, settles the table type,
 * locates the tables and calls ProcessDrive once per listed disk. The Runtime's stopCode is shared
 * by every step; Outcome turns it and the restoration results into the exit code.
 */
#include "driver/program.h"

#include "driver/command_line.h"
#include "driver/preconditions.h"
#include "driver/process_drive.h"
#include "driver/run_options.h"
#include "driver/settings.h"
#include "driver/table_type.h"
#include "platform/cp866.h"
#include "restore/procedure.h"
#include "support/runtime.h"
#include "support/system_hooks.h"
#include "tables/table_names.h"
#include "ui/critical_error.h"
#include "ui/cursor.h"
#include "ui/hook_actions.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace ravex::driver {

namespace {

// Exit codes are 0 for a normal end, 1 for some files not restored, 2 for no request found, 3 for
// a stopped run or an undecided table type, 4 for failed restoration preconditions, and 99 for a
// start that never reached the work.
constexpr int kExitNormal = 0;
constexpr int kExitNotAllRestored = 1;
constexpr int kExitNoRequest = 2;
constexpr int kExitInterrupted = 3;
constexpr int kExitPreconditions = 4;
constexpr int kExitBadStart = 99;
constexpr uint32_t kMinimumFreeHeap = 65536;

void PrintString(platform::Machine& m, int n) {
  if (const char* s = ui::GetString(static_cast<int16_t>(n))) m.WriteStdout(s);
}

// Versions below 3.20 are refused: 3.10 fails, while 3.20 and 4.0 pass.
bool DosTooOld(platform::DosVersion v) {
  return v.major < 3 || (v.major == 3 && v.minor < 20);
}

void InitScreen(ui::Ui& ui, uint16_t monochrome) {
  const uint16_t r = ui::QueryScreen(ui, 0);
  // The monochrome bit is only read when the reply is a text mode; the monochrome option forces
  // the monochrome scheme either way.
  const bool monoDisplay = r != ui::kNotTextMode && (r & ui::kMonochromeBit) != 0;
  ui.colourScheme = monoDisplay || monochrome ? ui::kMonochromeScheme : ui::kColourScheme;
}

// Writes all 2000 cells straight into video memory.
void PaintBackground(ui::Ui& ui, uint16_t plain) {
  const uint8_t ch = plain ? ' ' : 0xB0;
  // The attribute depends on the scheme, so InitScreen must run before this.
  const uint8_t attr = plain ? 0x80 : (ui.colourScheme == ui::kMonochromeScheme ? 0x70 : 0x1F);
  for (int16_t y = 1; y <= ui::kScreenRows; ++y)
    for (int16_t x = 1; x <= ui::kScreenColumns; ++x) ui::PutChar(ui, x, y, ch, attr);
}

void DrawTitleLine(ui::Ui& ui) {
  ui::PrintAt(ui, ui::GetString(ui::kStringTitle), 1, 1, ui::kScreenColumns,
              ui.Colour(ui::kPaletteWindowAccent));
}

class Program {
 public:
  Program(platform::Machine& m, const std::vector<std::string>& args)
      : m_(m), args_(args), rt_(m), ui_(rt_) {
    work_.restoration = restore::RunRestoration;
  }

  int Run() {
    if (DosTooOld(m_.dos().Version())) {
      PrintString(m_, ui::kStringOldDos);
      return kExitBadStart;
    }
    if (args_.empty()) return kExitBadStart;
    m_.DelayMs(1);
    CommandLineContext ctx{m_, [this](int n) { PrintString(m_, n); }};
    if (ParseCommandLine(ctx, args_, opts_) != 0) {
      PrintString(m_, ui::kStringUnknownParameter);
      return kExitBadStart;
    }
    if (!SetUpScreen()) return kExitBadStart;
    ui::DrawStatusLine(ui_);
    ui::ShowFreeMemory(ui_);
    support::InstallSystemHooks(hooks_, ui::InterfaceHookActions(ui_));
    return ShutDown(Work());
  }

 private:
  bool SetUpScreen() {
    InitScreen(ui_, opts_.monochrome);
    if (!opts_.noScreenRestore) {
      // No window exists when this fails, so the message goes straight to standard output; no
      // hooks are installed yet to undo.
      if (ui::OpenWindow(ui_, 1, 1, 78, 23, 0) != 0 || ui::SaveCursor(ui_) < 0) {
        m_.WriteStdout(CP866("Не хватает памяти для pаботы пpогpаммы!\n\a\n"));
        return false;
      }
    }
    ui::HideCursor(ui_);
    if (!opts_.noBackground) PaintBackground(ui_, opts_.plainBackground);
    DrawTitleLine(ui_);
    return true;
  }

  // Steps after the screen is up; every way out goes through ShutDown.
  int Work() {
    // Too little heap still leaves through ShutDown, so the hooks and the screen are restored.
    if (m_.heap().FreeBytes() < kMinimumFreeHeap) {
      rt_.ShowMessage(support::kMsgNoMemory);
      return kExitBadStart;
    }
    ui::InstallCriticalErrorHandler(ui_);
    ui::ShowClock(ui_);
    ui::ShowHint(ui_, ui::kHintAnalysingEnvironment);
    LoadSettings(rt_, opts_);
    if (opts_.restorationMode && CheckRestorationPreconditions(rt_, m_.ProgramPath()) != 0)
      return kExitPreconditions;
    // A program stop set while the settings or preconditions were handled ends the run with 0
    // before any disk is touched.
    if (rt_.stopCode == support::kStopProgram) return kExitNormal;
    if (opts_.tableType == kTableTypeNotGiven && ChooseTableType(ui_, opts_) != kTableTypeDecided)
      return kExitInterrupted;
    tables::LocateTables(ui_, opts_.tableType, opts_.tableDir, opts_.restorationMode != 0,
                         opts_.customNameGiven != 0, opts_.customName,
                         std::string_view(opts_.drives.letters.data(), opts_.drives.count));
    if (opts_.restorationMode) {
      // The upcase table stays neutralised for the whole drive loop and is restored before Outcome
      // runs.
      support::SaveUpcaseTable(hooks_);
      support::NeutraliseUpcaseTable(hooks_);
    }
    RunDriveLoop();
    if (opts_.restorationMode) support::RestoreUpcaseTable(hooks_);
    return Outcome();
  }

  void RunDriveLoop() {
    for (uint16_t i = 0; i < opts_.drives.count; ++i) {
      ui::ShowHint(ui_, ui::kHintNone);
      // Only a program stop carries across disks; any other stopCode left by the previous disk is
      // cleared here.
      if (rt_.stopCode == support::kStopProgram) break;
      rt_.stopCode = support::kStopNone;
      const DriveResult result = ProcessDrive(opts_.drives.letters[i]);
      if (result == DriveResult::kReboot) Reboot(m_);
      // Any result but kNext, the StopCode values included, skips the remaining disks.
      if (result != DriveResult::kNext) break;
    }
  }

  DriveResult ProcessDrive(char letter) {
    return driver::ProcessDrive(work_, letter, opts_.tableDir, opts_.tableType,
                                opts_.restorationMode != 0, opts_.restoreHidden != 0);
  }

  int Outcome() {
    // Any stopCode, even one for a single disk, gives 3 ahead of the restoration results.
    if (rt_.stopCode != support::kStopNone) return kExitInterrupted;
    if (!opts_.restorationMode) return kExitNormal;
    if (rt_.requestFound == 0) {
      rt_.ShowMessage(ui::kMsgNoRequestFound);
      return kExitNoRequest;
    }
    if (rt_.restoreOutcome == support::RestoreOutcome::kAllRestored) {
      ui::ShowHint(ui_, ui::kHintNotice);
      rt_.ShowMessage(ui::kMsgAllRestored);
      return kExitNormal;
    }
    if (rt_.restoreOutcome == support::RestoreOutcome::kSomeNotRestored) {
      rt_.ShowMessage(ui::kMsgSomeNotRestored);
      return kExitNotAllRestored;
    }
    return kExitNormal;
  }

  int ShutDown(int code) {
    ui::ShowHint(ui_, ui::kHintNotice);
    support::RestoreSystemHooks(hooks_);
    if (!opts_.noScreenRestore) {
      ui::RestoreFirstCursor(ui_);
      ui::CloseWindow(ui_);
    }
    return code;
  }

  // Members are built in declaration order: rt_ needs m_, ui_ needs rt_, hooks_ needs m_ and work_
  // needs ui_, so this order must be kept.
  platform::Machine& m_;
  const std::vector<std::string>& args_;
  support::Runtime rt_;
  ui::Ui ui_;
  support::SystemHooks hooks_{m_};
  maintenance::Workspace work_{ui_};
  RunOptions opts_;
};

}  // namespace

int RunProgram(platform::Machine& machine, const std::vector<std::string>& args) {
  Program program(machine, args);
  return program.Run();
}

}  // namespace ravex::driver
