/*
 * Maps the control enumerators to their names and gives the starting state of edits and buttons.
 * The functions keep no state and return string literals, so callers need not free or copy the
 * text.
 */
#include "base/user_interface.h"

// The switch has no default, so compilers that check enum switches can report an enumerator
// without a case; a value outside the list falls through to "?".
const char* ControlName(Memo memo) {
  switch (memo) {
    case Memo::Memo1: return "Memo1";
    case Memo::Memo2: return "Memo2";
    case Memo::Memo3: return "Memo3";
    // Names of loader dialog controls carry the prefix "LoadC45F.", which sets them apart from
    // names such as "Memo1".
    case Memo::LoaderMemo1: return "LoadC45F.Memo1";
  }
  return "?";
}

const char* ControlName(Edit edit) {
  switch (edit) {
    case Edit::Edit7: return "Edit7";
    case Edit::Edit9: return "Edit9";
    case Edit::Edit10: return "Edit10";
    case Edit::Edit12: return "Edit12";
    case Edit::StemFileE: return "StemFileE";
    case Edit::RandomSeedE: return "RandomSeedE";
    case Edit::BitStringChanceE: return "BitStringChanceE";
    case Edit::NPopElementsE: return "NPopElementsE";
    case Edit::MaxGenerationsE: return "MaxGenerationsE";
    case Edit::PatientFactorE: return "PatientFactorE";
    case Edit::CoveringWeightE: return "CoveringWeightE";
    case Edit::RuleRelThresholdE: return "RuleRelThresholdE";
    case Edit::MinCoveringE: return "MinCoveringE";
    case Edit::NamNameE: return "NamNameE";
    case Edit::DatNameE: return "DatNameE";
    case Edit::TesNameE: return "TesNameE";
    case Edit::LoaderEdit1: return "LoadC45F.Edit1";
  }
  return "?";
}

const char* ControlName(Button button) {
  switch (button) {
    case Button::LearnRulesB: return "LearnRulesB";
    case Button::LoadRulesB: return "LoadRulesB";
    case Button::SaveRulesB: return "SaveRulesB";
    case Button::DatMatB: return "DatMatB";
    case Button::TesMatB: return "TesMatB";
    case Button::TranslateToAnn: return "TranslateToAnn";
  }
  return "?";
}

const char* ControlName(CheckBox box) {
  switch (box) {
    case CheckBox::CheckBox1: return "CheckBox1";
    case CheckBox::ShowRulesCB: return "ShowRulesCB";
    case CheckBox::ShowPopCB: return "ShowPopCB";
    case CheckBox::TraceClassificationCB: return "TraceClassificationCB";
  }
  return "?";
}

// Numbers are given as text because edits hold text, and they are read from there when the
// parameters are taken up.
const char* InitialText(Edit edit) {
  switch (edit) {
    case Edit::Edit7: return "0";
    case Edit::RandomSeedE: return "1";
    case Edit::BitStringChanceE: return "0.5";
    case Edit::NPopElementsE: return "500";
    case Edit::MaxGenerationsE: return "500";
    case Edit::PatientFactorE: return "25";
    case Edit::CoveringWeightE: return "0";
    case Edit::RuleRelThresholdE: return "50";
    case Edit::MinCoveringE: return "100";
    // Covers the file name edits among others; an edit added without a case here starts empty with
    // no warning.
    default: return "";
  }
}

bool InitiallyEnabled(Button button) {
  (void)button;
  return false;  // every button the core switches starts disabled
}
