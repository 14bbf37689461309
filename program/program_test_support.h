#pragma once

// The whole program for the tests of its commands: a Program, a recording
// interface, a scratch folder, and the steps a person takes in the window.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/recording_ui.h"
#include "base/test_support.h"
#include "material/loader.h"
#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/program.h"

namespace program_testing {

// Ui is RecordingUi or a test's subclass of it that acts at one of its hooks.
template <class Ui = RecordingUi>
struct Session {
  testing_support::TempDir dir;
  std::unique_ptr<Program> program = std::make_unique<Program>();
  Program& p = *program;
  Ui ui;

  Session() { p.Locale = testing_support::FixedLocale(); }

  std::string File(const std::string& name) const { return dir.File(name); }

  // "Load C45 Material" with the names file `nam` picked in the loader dialog.
  void Load(const std::string& nam) {
    ui.LoaderScript = [this, nam] {
      ui.QueueFile(FileDialog::LoaderOpenDialog1, nam);
      NamNameBClick(p.Material, p.Locale, ui);
    };
    LoadNamesBClick(p, ui);
  }

  // Copies the real data set `name` into the folder and loads it; gives its stem.
  std::string LoadDataset(const std::string& name) {
    std::string stem = testing_support::CopyDataset(name, dir.Path());
    Load(stem + ".nam");
    return stem;
  }

  // The same for the example `name` of the repository's examples/ folder.
  std::string LoadExample(const std::string& name) {
    std::string stem = testing_support::CopyExample(name, dir.Path());
    Load(stem + ".nam");
    return stem;
  }

  // The vote example with small runs: random rules with a chance of 0.9 for
  // a '1', 60 of them, at most 30 generations, and rules covering at least 10
  // learning examples.
  std::string LoadVote() {
    std::string stem = LoadExample("vote");
    Set(Edit::BitStringChanceE, "0.9");
    Set(Edit::NPopElementsE, "60");
    Set(Edit::MaxGenerationsE, "30");
    Set(Edit::MinCoveringE, "10");
    EXPECT_TRUE(ui.Errors().empty());
    return stem;
  }

  // A text typed into an edit, then read as the window does on a change.
  void Set(Edit edit, const std::string& text) {
    ui.SetText(edit, text);
    ParameterChanged(p, ui);
  }

  // "Learn rules", waiting for the run to end.
  void Learn() {
    LearnRulesBClick(p, ui);
    WaitForLearning(p, ui);
  }

  // The run log as far as it reached its file (nothing when it is no file).
  std::string LogText() {
    const std::string& path = p.Log.LogFileName;
    if (path.empty() || !std::filesystem::is_regular_file(path)) return "";
    if (p.Log.IsFileOpen()) p.Log.Flush();
    return testing_support::ReadFile(path);
  }
  std::vector<std::string> Log() { return testing_support::CrLfLines(LogText()); }
};

}  // namespace program_testing
