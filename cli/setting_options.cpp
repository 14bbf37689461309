// The learning settings as command-line options, each checked as it is parsed.

#include <functional>
#include <string>

#include "base/learn_settings.h"
#include "cli/command.h"

void AddLearnSettingOptions(CLI::App* command, const SettingTaker& take) {
  for (const LearnSettingInfo& info : LearnSettingInfos()) {
    const std::string name = info.Name;
    command
        ->add_option_function<std::string>(
            "--" + name, [take, name](const std::string& text) { take(name, text); }, info.Help)
        ->type_name(info.Type)
        ->check(CLI::Validator(
            [name](std::string& text) {
              LearnSettings probe;
              return SetLearnSetting(probe, name, text).Reason;
            },
            "", name));
  }
}
