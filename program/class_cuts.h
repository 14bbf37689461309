#pragma once

// Continuous features cut where the learning examples' numbers and classes
// say, instead of into the names file's equal intervals: a learner's option
// taken where material is prepared for a run.

#include "base/learn_settings.h"
#include "material/material.h"

// Turns every continuous feature of `m`, whose tables still hold the numbers
// as read, into a symbolic feature of ranges cut from the learning examples:
// CutKind::Frequency the feature's NFeatures ranges of about as many learning
// examples each (fewer where numbers repeat), CutKind::Mdl the entropy cuts of
// their classes stopped by the MDL criterion (one range "all" without a cut).
// Each range is named by its cut points ("<5.45", "5.45~6.15", ">=6.15", cut to
// the longest name the material holds), and every number of both tables is
// replaced by its range's number: a number falls into the range below the
// first cut above it. CutKind::Width changes nothing.
void CutByClasses(TMaterial& m, CutKind kind);

// The material as a load leaves it for a run with `kind`: the ranges checked
// (CheckRanges), the continuous features cut by CutByClasses, then
// DiscretiseMaterial. A failure is thrown as the load's checks throw it.
void CutForLearning(TMaterial& m, CutKind kind);
