// The learning settings as command-line options, each checked as it is parsed.

#include <functional>
#include <string>

#include "base/learn_settings.h"
#include "base/number_format.h"
#include "cli/command.h"

// Offers the learning settings as options and words the messages about them.
// AddLearnSettingOptions makes one option per entry of LearnSettingInfos; each text is checked
// first and then handed to `take`, which does the storing. SayFitted and WarnOnlyDefault speak
// through Complain, thus on standard error, apart from a command's output.
void AddLearnSettingOptions(CLI::App* command, const SettingTaker& take) {
  for (const LearnSettingInfo& info : LearnSettingInfos()) {
    const std::string name = info.Name;
    command
        ->add_option_function<std::string>(
            "--" + name, [take, name](const std::string& text) { take(name, text); }, info.Help)
        ->type_name(info.Type)
        ->check(CLI::Validator(
            [name](std::string& text) {
              // The value is tried on a throwaway LearnSettings, so checking changes nothing of
              // the caller's. CLI11 takes an empty string as acceptance and other text as the
              // reason for refusing.
              LearnSettings probe;
              return SetLearnSetting(probe, name, text).Reason;
            },
            "", name));
  }
}

void SayFitted(const std::vector<FittedSetting>& fitted) {
  if (fitted.empty()) return;
  std::string text = "settings from the material:";
  for (size_t i = 0; i < fitted.size(); ++i) {
    const FittedSetting& f = fitted[i];
    text += (i > 0 ? ";" : "") + std::string(" --") + f.Name + " " + f.Value + " (" + f.Why + ")";
  }
  Complain(text + "; give an option to set it");
}

void WarnOnlyDefault(const LearnSettings& settings, int runs, int of) {
  if (runs == 0) return;
  // `runs` counts the runs that ended with the default rule alone: 1 of 1 reads "the run learnt",
  // 2 of 5 reads "2 of 5 runs learnt".
  const std::string which =
      of == 1 ? "the run learnt"
              : std::to_string(runs) + " of " + std::to_string(of) + " runs learnt";
  Complain("warning: " + which + " no rule but the default rule; a lower --mincover (now " +
           std::to_string(settings.MinCovering) + ") or --minfit (now " +
           FormatFixed(settings.MinFitness, 2, '.') + "), or a --bitchance nearer 1 (now " +
           FormatFixed(settings.BitChance, 2, '.') + ") lets rules through");
}
