// Program entry of the desktop application.
#include "app/platform/gtk/run.h"

int main(int argc, char** argv) { phorvex::run(argc, argv); }
