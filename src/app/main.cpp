// The studio program.
#include "lib/startup.hpp"

int main() { fennick::lib::run_app(); }
