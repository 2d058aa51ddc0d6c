#pragma once
// Which clock a machine folder runs on: the host's wall clock at the machine's factor, for a person
// watching the console; or one that waits for the program (see RelogioDaMaquina), for tests, so that
// every process opening the folder, a child a test started included, gets the same times however
// loaded the host is.
namespace quelmo::so::simulado {

enum class TempoDaMaquina { parede, virtual_ };

}  // namespace quelmo::so::simulado
