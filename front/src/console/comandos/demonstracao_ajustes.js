// Demonstration samples of the history's first section and of the support and transparency section.
const copia = (v) => JSON.parse(JSON.stringify(v));

export function criarAmostrasDosAjustes() {
  const flags = { escala_permitida: false, smooth_motion_drs: false };
  return {
    vistoriarMudancas: async () => ({
      itens: [
        { id: 'game_dvr_off', nome: 'Gravação em segundo plano desligada', estado: 'MudouPorFora', retirado: false },
        { id: 'plano_quelmo', nome: 'Plano de energia QUELMO', estado: 'Intacto', retirado: false },
      ],
      fora_da_vistoria: 0,
      com_politica_de_grupo: false,
    }),
    conflitosEntreAjustes: async () => [],
    conferirOProprioTrabalho: async () => [
      { jogo: 'FiveM_GTAProcess.exe', titulo: 'FiveM', desfecho: { desfecho: 'Melhorou' }, variacao_fps_pct: 6.2, variacao_low_pct: 11.4 },
    ],
    // The performance history is not shown in demonstration mode.
    historicoDeDesempenho: async () => {
      throw 'Demonstração: sem histórico de desempenho.';
    },
    refazerMudanca: async () => ({ success: true, message: 'Demonstração: refeito.' }),
    modoSeguro: async () => ({ ativo: false, quedas_seguidas: 0 }),
    sairDoModoSeguro: async () => ({ ativo: false, quedas_seguidas: 0 }),
    oQueOQuelmoAltera: async () => [
      { id: 'game_dvr_off', titulo: 'Gravação em segundo plano', o_que_muda: 'Desliga a gravação do Xbox Game Bar enquanto você joga.', risco: 'Baixo', escopo: 'Windows', precisa_reiniciar: false },
    ],
    oQueNaoFazemos: async () => [
      { id: 'limpar_ram', nome: 'Limpar a memória RAM', natureza: 'Placebo', porque: 'O Windows já devolve a memória livre a quem pede; esvaziar à força só faz os programas lerem tudo de novo.' },
    ],
    exportarRelatorio: async () => ({ path: 'C:\\Users\\voce\\Documents\\QUELMO\\relatorio-demonstracao.txt', note: '' }),
    exportarAlteracoes: async () => 'C:\\Users\\voce\\Documents\\QUELMO\\alteracoes-demonstracao.csv',
    relatorioDeCompatibilidade: async () => 'Plano QUELMO: aceito\nTeto do processador: 100%\nNúcleos estacionados: não (demonstração)',
    flags: async () => copia(flags),
    gravarFlags: async (f) => {
      Object.assign(flags, f ?? {});
      return copia(flags);
    },
  };
}
