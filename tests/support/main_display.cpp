// Compiles the shared test main with its GTK start-up switched on.
#define VESK_TEST_MAIN_DISPLAY 1
#include "main.cpp"
