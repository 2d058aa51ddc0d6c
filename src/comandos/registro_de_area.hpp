#pragma once
// What an area's registration header names: app/'s table builder hands each registrar the command table,
// and each roster piece the run.
namespace quelmo::app {

class Execucao;
class TabelaDeComandos;

}  // namespace quelmo::app
