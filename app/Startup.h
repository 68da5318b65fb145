#pragma once
// The program's start-up sequence, from the single-instance check to the event loop.
int runLustrel(int& argc, char** argv);
