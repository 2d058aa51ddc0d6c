#include "mudancas/modo_de_video.hpp"

#include <nlohmann/json.hpp>

namespace quelmo::mudancas {

json::JsonOrdenado modo_de_video_para_json(const ModoDeVideo& modo) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["largura"] = modo.largura;
  j["altura"] = modo.altura;
  j["bits"] = modo.bits;
  j["hz"] = modo.hz;
  j["flags"] = modo.flags;
  j["orientacao"] = modo.orientacao;
  j["x"] = modo.x;
  j["y"] = modo.y;
  return j;
}

}  // namespace quelmo::mudancas

namespace quelmo::json {

Resultado<mudancas::ModoDeVideo> Leitura<mudancas::ModoDeVideo>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct ModoDeVideo");
  mudancas::ModoDeVideo m;
  m.largura = l.campo<std::uint32_t>("largura");
  m.altura = l.campo<std::uint32_t>("altura");
  m.bits = l.campo<std::uint32_t>("bits");
  m.hz = l.campo<std::uint32_t>("hz");
  m.flags = l.campo<std::uint32_t>("flags");
  m.orientacao = l.campo<std::uint32_t>("orientacao");
  m.x = l.campo<std::int32_t>("x");
  m.y = l.campo<std::int32_t>("y");
  return l.concluir(m);
}

}  // namespace quelmo::json
