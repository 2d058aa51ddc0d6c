# The Intel driver's cases of fixtures/drivers/casos_intel.txt, run through the program's terminal host
# one command at a time (each answer awaited before the next command goes). Sourced by the script of
# each machine the program runs on, which defines:
#   preparar_driver <driver> [<key>=<value>...]  the driver of the case, as the table names it
#   iniciar_quelmo <entrada> <saida>             the program in the background, stdin from the FIFO
#                                                <entrada>, output to <saida>; sets quelmo_pid
#   conferir_chamadas <caso> [<chamada>...]      what the driver saw against the table's calls
# and the function falhou. Answers are compared whole.

# A new answer line of <nome> in <saida> after the first <antes> of them; empty when none came.
resposta_nova() {  # resposta_nova <saida> <nome> <antes>
  local n
  for _ in $(seq 1 600); do
    n="$(tr -d '\r' <"$1" | grep -cE "^(ok|erro) $2 ")"
    if [ "$n" -gt "$3" ]; then
      tr -d '\r' <"$1" | grep -E "^(ok|erro) $2 " | sed -n "$(($3 + 1))p"
      return
    fi
    # The program ended: nothing more will come.
    kill -0 "$quelmo_pid" 2>/dev/null || break
    sleep 0.2
  done
}

# Sends one command line on fd 3 and prints its answer.
pedir() {  # pedir <saida> <linha>
  local nome="${2%% *}" antes
  antes="$(tr -d '\r' <"$1" | grep -cE "^(ok|erro) $nome ")"
  printf '%s\n' "$2" >&3
  resposta_nova "$1" "$nome" "$antes"
}

# Starts the program for one case, over a FIFO held open on fd 3.
abrir_quelmo() {  # abrir_quelmo <pasta de trabalho>
  rm -f "$1/entrada" "$1/saida"
  mkfifo "$1/entrada"
  : >"$1/saida"
  iniciar_quelmo "$1/entrada" "$1/saida"
  exec 3>"$1/entrada"
}

# End of input closes the program.
fechar_quelmo() {
  exec 3>&-
  wait "$quelmo_pid" 2>/dev/null
}

rodar_caso() {  # rodar_caso <trabalho> <caso> <driver> <valores> <passos...>
  local trabalho="$1" caso="$2" driver="$3" valores="$4"
  shift 4
  # shellcheck disable=SC2086
  preparar_driver "$driver" $valores
  abrir_quelmo "$trabalho"
  local chamadas=() passo resposta="" esperada
  for passo in "$@"; do
    case "$passo" in
      '> '*) resposta="$(pedir "$trabalho/saida" "${passo#> }")" ;;
      '< '*)
        esperada="${passo#< }"
        [ "$resposta" = "$esperada" ] || falhou "$caso: esperava «$esperada», veio «$resposta»"
        ;;
      '@ '*) chamadas+=("${passo#@ }") ;;
    esac
  done
  fechar_quelmo
  conferir_chamadas "$caso" "${chamadas[@]}"
}

# Every case of the table, or those named after it.
rodar_casos_intel() {  # rodar_casos_intel <tabela> <trabalho> [caso...]
  local tabela="$1" trabalho="$2"
  shift 2
  local pedidos=" $* " caso="" driver="" valores="" passos=() linha
  local -a cabeca
  fim_do_caso() {
    if [ -n "$caso" ] && { [ "$pedidos" = "  " ] || [[ "$pedidos" == *" $caso "* ]]; }; then
      rodar_caso "$trabalho" "$caso" "$driver" "$valores" "${passos[@]}"
    fi
  }
  local -a linhas
  # Read whole first: the cases' programs must not read the table as their input.
  mapfile -t linhas <"$tabela"
  for linha in "${linhas[@]}"; do
    linha="${linha%$'\r'}"
    case "$linha" in
      ''|'#'*) ;;
      'caso '*)
        fim_do_caso
        read -r -a cabeca <<<"${linha#caso }"
        caso="${cabeca[0]}" driver="${cabeca[1]}" valores="${cabeca[*]:2}" passos=()
        ;;
      *) passos+=("$linha") ;;
    esac
  done
  fim_do_caso
}
