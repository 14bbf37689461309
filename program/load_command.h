#pragma once

struct Program;
struct TMaterial;
class UserInterface;

// Fills ClassFraction[1..ClassCount] from the learning examples.
void CountClassFractions(TMaterial& m);

// "Load C45 Material".
void LoadNamesBClick(Program& p, UserInterface& ui);
