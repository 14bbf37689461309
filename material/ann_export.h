#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/user_interface.h"
#include "material/material.h"

constexpr int MaxAnnInputs = 100;
constexpr int MaxAnnOutputs = 100;

using AnnVector = std::array<double, MaxAnnInputs + 1>;  // entries 1..100

// One example as network inputs and outputs.
void NamReprToAnnRepr(const TMaterial& m, int32_t inputCount, int32_t outputCount, TExample e,
                      AnnVector& inputs, AnnVector& outputs, UserInterface& ui);

// Writes "ann.lrn" and "ann.tst" into `folder` (the current working directory
// for the program).
void TranslateToAnnClick(TMaterial& m, UserInterface& ui, const std::string& folder = ".");
