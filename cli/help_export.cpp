// The manual page and the bash completion of geseco-cli, written from its
// CLI11 commands: every command, argument and option that --help shows, with
// the same texts, and nothing that --help hides (an empty group).

#include "cli/help_export.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"

namespace {

// An argument or option as --help shows it.
struct HelpOption {
  std::vector<std::string> Names;    // "-h", "--help"; an argument's name alone
  std::string Label;                 // the value's name ("N", "FILE"); empty for a flag
  std::string Constraint;            // what its checks ask of the value ("INT in [1 - 4096]")
  std::vector<std::string> Choices;  // the values it takes, when its check names them
  std::string Description;
  std::string Group;
  std::vector<std::string> Needs, Excludes;
  bool Argument = false, Required = false, Repeats = false;
};

// The manual page and the completion both read these copies instead of the CLI11 objects, so
// whatever is left out while they are filled is missing from both.
struct HelpCommand {
  std::string Name, Description;
  std::vector<HelpOption> Arguments, Options;
};

std::vector<std::string> Split(const std::string& text, char separator) {
  // Starting with one empty part means the result is never empty: "" gives one empty part, and
  // "a,,b" gives "a", "" and "b".
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// CLI11 keeps the names without their dashes, so they are put back here, short names before long
// ones.
std::vector<std::string> NamesOf(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& s : option.get_snames()) names.push_back("-" + s);
  for (const std::string& l : option.get_lnames()) names.push_back("--" + l);
  return names;
}

HelpOption Describe(const CLI::Option& option, bool argument) {
  HelpOption o;
  o.Argument = argument;
  o.Names = argument ? std::vector<std::string>{option.get_name()} : NamesOf(option);
  o.Description = option.get_description();
  o.Group = option.get_group();
  o.Required = option.get_required();
  // A type size of zero marks a flag. Its Label stays empty, and the code below takes an empty
  // Label to mean that no value follows.
  if (option.get_type_size() != 0) {
    // CLI11 joins the type's name and its checks' descriptions with ':'.
    const std::string type = option.get_type_name();
    // Only the first colon splits. "TEXT:{sql,python,pmml}" gives the Label "TEXT" and the
    // Constraint "{sql,python,pmml}", whose braces then make it three Choices. Without a colon,
    // npos makes substr take the whole text as the Label.
    const std::size_t colon = type.find(':');
    o.Label = type.substr(0, colon);
    if (colon != std::string::npos) o.Constraint = type.substr(colon + 1);
    if (o.Constraint.size() > 2 && o.Constraint.front() == '{' && o.Constraint.back() == '}')
      o.Choices = Split(o.Constraint.substr(1, o.Constraint.size() - 2), ',');
    o.Repeats = option.get_expected_max() > 1;
  }
  for (const CLI::Option* need : option.get_needs()) o.Needs.push_back(need->get_name());
  for (const CLI::Option* exclude : option.get_excludes())
    o.Excludes.push_back(exclude->get_name());
  return o;
}

HelpCommand DescribeCommand(const CLI::App& command) {
  HelpCommand c{command.get_name(), command.get_description(), {}, {}};
  for (const CLI::Option* option : command.get_options({})) {
    if (option->get_group().empty()) continue;
    // An option that has both dashed names and a positional name is listed once, as an option,
    // because this test comes first.
    if (option->nonpositional())
      c.Options.push_back(Describe(*option, false));
    else if (option->get_positional())
      c.Arguments.push_back(Describe(*option, true));
  }
  return c;
}

std::vector<HelpCommand> DescribeCommands(const CLI::App& app) {
  std::vector<HelpCommand> commands;
  // The overload with a filter goes through the defined subcommands, while the one without
  // arguments returns those parsed from the command line.
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    if (!command->get_group().empty()) commands.push_back(DescribeCommand(*command));
  return commands;
}

// ---- the manual page

// Text for a roff line: backslashes kept, the dashes of option names as minus
// signs (a hyphen within a word stays one), no line read as a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The dash rule looks at both neighbours. In "--to" both dashes become minus signs, the first
    // because a dash follows and the second because a letter does. The dash in "rule-file" follows
    // a letter and stays, as does the one in "1 - 4096". The casts are needed because isalnum and
    // isalpha are undefined for negative char values.
    const bool wordBefore = i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1])) != 0;
    const char next = i + 1 < text.size() ? text[i + 1] : ' ';
    if (c == '\\')
      out += "\\e";
    else if (c == '-' && !wordBefore &&
             (next == '-' || std::isalpha(static_cast<unsigned char>(next)) != 0))
      out += "\\-";
    else
      out += c;
  }
  return out;
}

// Lines of body text: each starting as text, never as a request.
std::string Paragraph(const std::string& text) {
  std::string out;
  for (const std::string& line : Split(text, '\n')) {
    const std::string escaped = Roff(line);
    // A blank line becomes a paragraph break. Empty text therefore yields a single .PP, since
    // Split returns one empty part for it.
    if (escaped.empty()) {
      out += ".PP\n";
      continue;
    }
    // Roff reads a line that begins with a period or an apostrophe as a request, and the
    // zero-width \& in front prevents that. It is added after escaping, as Roff would turn its
    // backslash into \e.
    if (escaped[0] == '.' || escaped[0] == '\'') out += "\\&";
    out += escaped + "\n";
  }
  return out;
}

// Takes plain text and escapes it itself, so text that already carries font marks must not be
// passed in. The closing \fR returns to roman, not to the font before.
std::string Bold(const std::string& text) {
  return "\\fB" + Roff(text) + "\\fR";
}
std::string Italic(const std::string& text) {
  return "\\fI" + Roff(text) + "\\fR";
}

// The separator depends on whether any text has been written yet, so empty parts at the start
// leave no separator behind.
std::string Joined(const std::vector<std::string>& parts, const std::string& between) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : between) + part;
  return out;
}

std::string ManUsage(const HelpCommand& c) {
  std::string usage = Bold("geseco-cli " + c.Name) + " [" + Italic("options") + "]";
  for (const HelpOption& a : c.Arguments) {
    const std::string name = Italic(a.Names[0]) + (a.Repeats ? " ..." : "");
    usage += " " + (a.Required ? name : "[" + name + "]");
  }
  return usage;
}

// The .TP request takes the next line as the tag and what follows as the indented body, so the tag
// has to stay on one line.
std::string ManEntry(const HelpOption& o) {
  std::string tag;
  if (o.Argument) {
    tag = Italic(o.Names[0]);
  } else {
    std::vector<std::string> names;
    for (const std::string& name : o.Names) names.push_back(Bold(name));
    tag = Joined(names, ", ");
    if (!o.Label.empty()) tag += " " + Italic(o.Label);
  }
  if (o.Repeats) tag += " ...";
  std::string text = o.Description;
  std::vector<std::string> notes;
  // Choices were parsed out of Constraint, so only one of the two is printed. For --to of export
  // the body ends up as "sql, python or pmml (one of sql, python, pmml)".
  if (!o.Choices.empty())
    notes.push_back("one of " + Joined(o.Choices, ", "));
  else if (!o.Constraint.empty())
    notes.push_back(o.Constraint);
  if (o.Repeats && !o.Argument) notes.emplace_back("may be given more than once");
  if (!o.Needs.empty()) notes.push_back("needs " + Joined(o.Needs, ", "));
  if (!o.Excludes.empty()) notes.push_back("not with " + Joined(o.Excludes, ", "));
  if (!notes.empty()) text += (text.empty() ? "(" : " (") + Joined(notes, "; ") + ")";
  return ".TP\n" + tag + "\n" + Paragraph(text);
}

std::string ManSection(const HelpCommand& c) {
  std::string out =
      ".SS " + Roff(c.Name) + "\n" + ManUsage(c) + "\n.PP\n" + Paragraph(c.Description);
  if (!c.Arguments.empty()) {
    out += ".PP\nArguments:\n";
    for (const HelpOption& a : c.Arguments) out += ManEntry(a);
  }
  // The options in the groups of --help, in its order.
  std::vector<std::string> groups;
  // Groups are collected in order of first appearance, which a sorted set would lose. The second
  // loop then prints the options of each group together, even where they were defined apart.
  for (const HelpOption& o : c.Options) {
    bool known = false;
    for (const std::string& g : groups) known = known || g == o.Group;
    if (!known) groups.push_back(o.Group);
  }
  for (const std::string& group : groups) {
    out += ".PP\n" + Paragraph(group + ":");
    for (const HelpOption& o : c.Options)
      if (o.Group == group) out += ManEntry(o);
  }
  return out;
}

std::string ManPage(const CLI::App& app, const std::string& source) {
  // The NAME line supplies the program name itself, so a leading "name: " is cut from the
  // description. The final period goes too, and the DESCRIPTION section adds it again to make a
  // sentence.
  std::string summary = app.get_description();
  const std::string prefix = app.get_name() + ": ";
  if (summary.rfind(prefix, 0) == 0) summary = summary.substr(prefix.size());
  if (!summary.empty() && summary.back() == '.') summary.pop_back();
  const std::vector<HelpCommand> commands = DescribeCommands(app);
  std::vector<std::string> names;
  names.reserve(commands.size());
  for (const HelpCommand& c : commands) names.push_back(Bold(c.Name));

  std::string out =
      ".\\\" The manual page of geseco-cli, written by geseco-cli --export-help man.\n";
  // The date field is left empty. The requests .ad l and .nh turn off justification and
  // hyphenation, so long option names are not broken across lines.
  out += ".TH GESECO\\-CLI 1 \"\" \"" + Roff(source) + "\" \"User Commands\"\n.ad l\n.nh\n";
  out += ".SH NAME\ngeseco\\-cli \\- " + Roff(summary) + "\n";
  out += ".SH SYNOPSIS\n" + Bold("geseco-cli") + " " + Italic("command") + " [" +
         Italic("options") + "] [" + Italic("arguments") + "]\n.br\n" + Bold("geseco-cli") + " [" +
         Italic("command") + "] " + Bold("--help") + "\n";
  out += ".SH DESCRIPTION\n" + Bold("geseco-cli") + " " + Paragraph(summary + ".") + ".PP\n";
  out += "Its commands are " + Joined(names, ", ") +
         ". Each is described below with its arguments and options, as " + Bold("geseco-cli") +
         " " + Italic("command") + " " + Bold("--help") +
         " shows them. An option's value follows it as the next argument or after an " + Bold("=") +
         ".\n";
  out += ".SH COMMANDS\n";
  for (const HelpCommand& c : commands) out += ManSection(c);
  // These exit codes are fixed text, unlike the command sections, so a change to what the commands
  // return has to be repeated here.
  out +=
      ".SH EXIT STATUS\n.TP\n.B 0\nsuccess\n.TP\n.B 1\na usage error: a command line that cannot "
      "be "
      "run (for " +
      Bold("check") +
      ": the material has a problem)\n.TP\n.B 2\na failure: the command could not do its work "
      "(for " +
      Bold("learn") +
      ": an error box was shown)\n.TP\n.B 130\nstopped by SIGINT, SIGTERM or SIGHUP, with what was "
      "finished kept\n";
  out += ".SH SEE ALSO\n.BR geseco (1)\n.PP\nThe example material in " +
         Italic("/usr/share/geseco/examples") + ".\n";
  return out;
}

// ---- the bash completion

std::string Words(const std::vector<std::string>& words) {
  return Joined(words, " ");
}

// Whether an option's value is a file name: completed from the file system.
bool NamesAFile(const HelpOption& o) {
  // Choices come first: --to of export takes text, yet it is completed from its list and not from
  // the file system. Other options labelled TEXT are offered file names.
  return o.Choices.empty() && (o.Label == "FILE" || o.Label == "DIR" || o.Label == "TEXT");
}

std::string BashCompletion(const CLI::App& app) {
  const std::vector<HelpCommand> commands = DescribeCommands(app);
  std::vector<std::string> names, top;
  for (const HelpCommand& c : commands) names.push_back(c.Name);
  for (const CLI::Option* option : app.get_options({}))
    if (!option->get_group().empty() && option->nonpositional())
      for (const std::string& name : NamesOf(*option)) top.push_back(name);

  // Both strings collect arms for case statements in the script: cases sets the option lists of a
  // command, and values, keyed by command and option, says how to complete a value.
  std::string cases, values;
  for (const HelpCommand& c : commands) {
    std::vector<std::string> options, valued, files;
    for (const HelpOption& o : c.Options) {
      for (const std::string& name : o.Names) {
        options.push_back(name);
        // A flag is offered as a word but kept out of valued, so the word after it is not
        // completed as its value.
        if (o.Label.empty()) continue;
        valued.push_back(name);
        // An option with neither choices nor a file label, such as a number, gets no arm here. The
        // script still finds it in valued, leaves words empty and suggests nothing.
        if (!o.Choices.empty())
          values += "    \"" + c.Name + " " + name + "\") words=\"" + Words(o.Choices) + "\" ;;\n";
        else if (NamesAFile(o))
          files.push_back("\"" + c.Name + " " + name + "\"");
      }
    }
    if (!files.empty()) values += "    " + Joined(files, "|") + ") files=1 ;;\n";
    cases += "    " + c.Name + ")\n      options=\"" + Words(options) + "\"\n      valued=\"" +
             Words(valued) + "\" ;;\n";
  }
  // For "--to=py" bash passes the words "--to", "=" and "py", so the script steps back over the
  // "=" to find the option. With the cursor right after "=", the current word is emptied instead.
  // The first word without a leading dash is taken as the command. The spaces around $valued and
  // $prev make the match cover whole names, so "--out" does not match inside "--output". Reading
  // compgen through mapfile keeps a file name with spaces as one candidate.
  return "# bash completion of geseco-cli, written by geseco-cli --export-help bash.\n"
         "_geseco_cli() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\"\" command=\"\" options valued words=\"\" "
         "files=0 "
         "i\n"
         "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  # --option=value: bash splits the word at the '='.\n"
         "  if [[ $cur == = ]]; then\n"
         "    cur=\"\"\n"
         "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
         "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
         "  fi\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    if [[ ${COMP_WORDS[i]} != -* ]]; then\n"
         "      command=${COMP_WORDS[i]}\n"
         "      break\n"
         "    fi\n"
         "  done\n"
         "  if [[ -z $command ]]; then\n"
         "    if [[ $cur == -* ]]; then words=\"" +
         Words(top) + "\"; else words=\"" + Words(names) +
         "\"; fi\n"
         "    mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
         "    return\n"
         "  fi\n"
         "  case $command in\n" +
         cases +
         "    *) return ;;\n"
         "  esac\n"
         "  if [[ \" $valued \" == *\" $prev \"* ]]; then\n"
         "    case \"$command $prev\" in\n" +
         values +
         "    esac\n"
         "  elif [[ $cur == -* ]]; then\n"
         "    words=$options\n"
         "  else\n"
         "    files=1\n"
         "  fi\n"
         "  if ((files)); then\n"
         "    compopt -o filenames 2>/dev/null\n"
         "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "  else\n"
         "    mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
         "  fi\n"
         "}\n"
         "complete -F _geseco_cli geseco-cli\n";
}

}  // namespace

int ExportHelp(const CLI::App& app, int argc, char** argv) {
  const std::string what = argc > 2 ? argv[2] : "";
  std::string text;
  // The man form accepts an optional source name, with "geseco" as its default, while bash accepts
  // no further argument.
  if (what == "man" && argc <= 4)
    text = ManPage(app, argc > 3 ? argv[3] : "geseco");
  else if (what == "bash" && argc == 3)
    text = BashCompletion(app);
  // Both generators return non-empty text, so empty text here means that the arguments matched
  // neither form.
  if (text.empty()) {
    Complain(std::string("usage: geseco-cli ") + kExportHelpOption + " man [SOURCE] | bash");
    return kUsageError;
  }
  return WriteOutput(text, "");
}
