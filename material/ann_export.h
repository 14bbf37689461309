#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "material/material.h"

class UserInterface;

constexpr int MaxAnnInputs = 100;
constexpr int MaxAnnOutputs = 100;

using AnnVector = std::array<double, MaxAnnInputs + 1>;  // entries 1..100

// One example as network inputs and outputs: inputs[1..inputCount] and
// outputs[1..outputCount]. A symbolic value or class number outside its block
// leaves the block 0. A failure shows "NamReprToAnnRepr".
void NamReprToAnnRepr(const TMaterial& m, int32_t inputCount, int32_t outputCount, TExample e,
                      AnnVector& inputs, AnnVector& outputs, UserInterface& ui);

// Writes "ann.lrn" and "ann.tst" into `folder` (the current working directory
// for the program). Refuses, with a message and without writing, material that
// needs more than 100 inputs or outputs, or has a continuous feature whose Max
// equals its Min. Nothing happens while NamFile is empty. Each file is replaced
// whole or not at all: a failure leaves the earlier one as it was.
void TranslateToAnnClick(TMaterial& m, UserInterface& ui, const std::string& folder = ".");
