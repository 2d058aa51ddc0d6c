// The service objects inside the application (over a stand-in channel) and in demonstration mode.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { canalFalso, carregarCom } from './canal_falso.js';

afterEach(() => {
  delete window.__QUELMO_INTERNOS__;
  vi.useRealTimers();
});

const SERVICOS = '../src/console/comandos/servicos.js';

describe('servicos dentro do aplicativo', () => {
  it('frameBoostLigar com dois argumentos manda alvo null e semLimite false', async () => {
    const canal = canalFalso({ frame_boost_ligar: { ligado: true } });
    const { servicosDeJogo } = await carregarCom(canal.internos, SERVICOS);
    await servicosDeJogo.frameBoostLigar(2, 0.77);
    expect(canal.chamadas).toEqual([
      { nome: 'frame_boost_ligar', argumentos: { multiplicador: 2, semLimite: false, escala: 0.77, alvo: null } },
    ]);
  });

  it('calibrarEnergia solta o progresso quando a calibração falha, e também quando dá certo', async () => {
    for (const falha of [true, false]) {
      const canal = canalFalso({
        jogo_aberto: () => ({ executavel: 'cs2.exe', nome: 'Counter-Strike 2' }),
        energia_calibrar: () => {
          canal.emitir('energia:calibracao', { passo: 1 });
          if (falha) throw 'Já há uma prova rodando.';
          return { escolhido: 'x' };
        },
      });
      const { servicos } = await carregarCom(canal.internos, SERVICOS);
      const passos = [];
      const r = servicos.calibrarEnergia((p) => passos.push(p));
      if (falha) await expect(r).rejects.toBe('Já há uma prova rodando.');
      else await expect(r).resolves.toEqual({ escolhido: 'x' });
      expect(passos).toEqual([{ passo: 1 }]);
      expect(canal.chamadas.find((c) => c.nome === 'energia_calibrar').argumentos).toEqual({ processo: 'cs2.exe' });
      expect(canal.soltos.map((s) => s.nome)).toEqual(['energia:calibracao']);
      expect(canal.ouvintes.size).toBe(0);
    }
  });

  it('os testes longos passam os passos do seu evento e soltam o ouvinte ao terminar, certo ou errado', async () => {
    const casos = [
      ['provarPlaca', [], 'rede_provar_placa', 'rede:placa', {}],
      ['cpusetTestar', [42, 'cs2.exe'], 'cpuset_testar', 'nucleos:teste', { pid: 42, executavel: 'cs2.exe' }],
      ['vazezevrAgora', ['Seguro'], 'optimize_now', 'optimize:step', { only: null, nivel: 'Seguro' }],
    ];
    for (const [metodo, argumentos, comando, evento, enviados] of casos)
      for (const falha of [true, false]) {
        const canal = canalFalso({
          [comando]: () => {
            canal.emitir(evento, { passo: 1, total: 6 });
            if (falha) throw 'recusado';
            return 'feito';
          },
        });
        const { servicos } = await carregarCom(canal.internos, SERVICOS);
        const passos = [];
        const r = servicos[metodo](...argumentos, (p) => passos.push(p));
        if (falha) await expect(r, metodo).rejects.toBe('recusado');
        else await expect(r, metodo).resolves.toBe('feito');
        expect(passos, metodo).toEqual([{ passo: 1, total: 6 }]);
        expect(canal.chamadas.find((c) => c.nome === comando).argumentos, metodo).toEqual(enviados);
        expect(canal.soltos.map((s) => s.nome), metodo).toEqual([evento]);
        expect(canal.ouvintes.size, metodo).toBe(0);
      }
  });

  it('calibrarEnergia sem jogo (ou com a pergunta falhando) manda processo null', async () => {
    const canal = canalFalso({ energia_calibrar: {} });
    const { servicos } = await carregarCom(canal.internos, SERVICOS);
    await servicos.calibrarEnergia(() => {});
    expect(canal.chamadas.at(-1).argumentos).toEqual({ processo: null });
  });

  it('perguntarAoZeb manda os fatos como texto JSON, não como objeto', async () => {
    const canal = canalFalso({ zeb_perguntar: { resposta: 'oi' } });
    const { servicos } = await carregarCom(canal.internos, SERVICOS);
    const fatos = { processador: 'Ryzen 5 5600', avisos: ['x'] };
    const conversa = [{ papel: 'pessoa', texto: 'a' }];
    await servicos.perguntarAoZeb('por que trava?', fatos, conversa);
    const { argumentos } = canal.chamadas[0];
    expect(typeof argumentos.fatos).toBe('string');
    expect(JSON.parse(argumentos.fatos)).toEqual(fatos);
    expect(argumentos).toMatchObject({ pergunta: 'por que trava?', historico: conversa });
  });

  it('adaptações: jogo aberto, métricas reduzidas, bandeja que engole falha, escala permitida regravada', async () => {
    const gravado = [];
    const canal = canalFalso({
      jogo_aberto: { nome: 'Counter-Strike 2', executavel: 'CS2.exe', no_catalogo: false, perfil: { id: 'cs2' } },
      get_performance_metrics: { cpu: { overall: 14, per_core: [1] }, ram: { total_gb: 16, used_gb: 9, x: 1 }, gpu: {} },
      flags_ler: { escala_permitida: false, outra: true },
      flags_gravar: (a) => (gravado.push(a), null),
    });
    const { servicos, servicosDeJogo } = await carregarCom(canal.internos, SERVICOS);
    expect(await servicos.jogoAberto()).toEqual({ nome: 'Counter-Strike 2' });
    expect(await servicos.processoDoJogo()).toBe('CS2.exe');
    expect(await servicosDeJogo.jogoAberto()).toEqual({ id: 'cs2.exe', nome: 'Counter-Strike 2' });
    expect(await servicos.metricas()).toEqual({ cpu: { overall: 14 }, ram: { total_gb: 16, used_gb: 9 } });
    expect(await servicos.bandejaHumor('feliz')).toBeNull();
    expect(await servicosDeJogo.definirEscalaPermitida(true)).toBe(true);
    expect(gravado).toEqual([{ flags: { escala_permitida: true, outra: true } }]);
  });

  it('um evento assinado entrega só o payload e a soltura desfaz a assinatura', async () => {
    const canal = canalFalso();
    const { servicos } = await carregarCom(canal.internos, SERVICOS);
    const vistos = [];
    const soltar = await servicos.aoTerminarPartida((p) => vistos.push(p));
    canal.emitir('partida:terminou', { jogo: 'FiveM', segundos: 900 });
    await soltar();
    canal.emitir('partida:terminou', { jogo: 'FiveM', segundos: 1 });
    expect(vistos).toEqual([{ jogo: 'FiveM', segundos: 900 }]);
    expect(canal.soltos).toEqual([{ nome: 'partida:terminou', id: 1 }]);
  });
});

describe('demonstração', () => {
  it('tem os mesmos métodos que os serviços de verdade', async () => {
    const reais = await carregarCom(canalFalso().internos, '../src/console/comandos/reais.js');
    const demo = (await carregarCom(null, '../src/console/comandos/demonstracao.js')).criarDemonstracao();
    expect(Object.keys(demo.servicos).sort()).toEqual(Object.keys(reais.servicos).sort());
    expect(Object.keys(demo.servicosDeJogo).sort()).toEqual(Object.keys(reais.servicosDeJogo).sort());
  });

  it('não manda comando nenhum', async () => {
    const canal = canalFalso();
    const { criarDemonstracao } = await carregarCom(null, '../src/console/comandos/demonstracao.js');
    window.__QUELMO_INTERNOS__ = canal.internos;
    const { servicos } = criarDemonstracao();
    await servicos.versao();
    await servicos.hardware();
    await servicos.metricas();
    expect(canal.chamadas).toEqual([]);
  });

  it('desfazer a mesma mudança duas vezes recusa a segunda', async () => {
    const { servicos } = await carregarCom(null, SERVICOS);
    const { mudancas } = await servicos.historico();
    const id = mudancas[0].id;
    await expect(servicos.desfazer(id)).resolves.toMatchObject({ mensagem: 'Desfeito (demonstração: nada neste PC foi tocado).' });
    await expect(servicos.desfazer(id)).rejects.toBe('Essa mudança não está mais no histórico.');
  });

  it('desfazer tudo guarda só o que não tem desfazer', async () => {
    const { servicos } = await carregarCom(null, SERVICOS);
    await servicos.desfazerTudo();
    const { mudancas } = await servicos.historico();
    expect(mudancas.length).toBeGreaterThan(0);
    expect(mudancas.every((m) => m.desfazivel === false)).toBe(true);
  });

  it('simular e fechar um jogo entrega o fim da partida com pelo menos 240 s', async () => {
    vi.useFakeTimers();
    const { servicos } = await carregarCom(null, SERVICOS);
    const fins = [];
    await servicos.aoTerminarPartida((p) => fins.push(p));
    await servicos.simularJogo('FiveM');
    expect(await servicos.jogoAberto()).toEqual({ nome: 'FiveM' });
    vi.advanceTimersByTime(4000);
    await servicos.simularJogo(null);
    expect(await servicos.jogoAberto()).toBeNull();
    expect(fins).toEqual([]);
    vi.advanceTimersByTime(300);
    expect(fins).toHaveLength(1);
    expect(fins[0]).toMatchObject({ jogo: 'FiveM', pelo_jogar: false });
    expect(fins[0].segundos).toBeGreaterThanOrEqual(240);
  });

  it('jogar marca o jogo como aberto pelo console e prepara a partida 2,5 s depois', async () => {
    vi.useFakeTimers();
    const { servicos } = await carregarCom(null, SERVICOS);
    const preparadas = [];
    const fins = [];
    await servicos.aoPrepararPartida((p) => preparadas.push(p));
    await servicos.aoTerminarPartida((p) => fins.push(p));
    expect(await servicos.jogar('Valorant')).toEqual({ jogo: 'Valorant', caminho: 'Executavel' });
    vi.advanceTimersByTime(2499);
    expect(preparadas).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(preparadas[0]).toMatchObject({ jogo: 'Valorant' });
    await servicos.simularJogo(null);
    vi.advanceTimersByTime(300);
    expect(fins[0].pelo_jogar).toBe(true);
  });

  it('as amostras de estabilidade e calor chegam 2 s depois, só quando o endereço pede', async () => {
    vi.useFakeTimers();
    for (const [busca, esperadas] of [
      ['', 0],
      ['?estabilidade', 1],
      ['?calor', 1],
    ]) {
      history.replaceState(null, '', '/' + busca);
      const { servicos } = await carregarCom(null, SERVICOS);
      const vistos = [];
      await servicos.aoAvisoDeEstabilidade((p) => vistos.push(['estabilidade', p]));
      await servicos.aoAvisoTermico((p) => vistos.push(['calor', p]));
      vi.advanceTimersByTime(1999);
      expect(vistos).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(vistos.length, busca).toBe(esperadas);
      if (busca) expect(vistos[0][0]).toBe(busca.slice(1));
    }
    history.replaceState(null, '', '/');
  });

  it('a calibração de demonstração dá sete passos, 700 ms um do outro, e o perfil guardado é o do FiveM', async () => {
    vi.useFakeTimers();
    const { servicos } = await carregarCom(null, SERVICOS);
    const passos = [];
    const fim = servicos.calibrarEnergia((p) => passos.push(p));
    await vi.advanceTimersByTimeAsync(699);
    expect(passos).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(passos).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(700 * 6);
    expect(passos.map((p) => [p.passo, p.total])).toEqual([1, 2, 3, 4, 5, 6, 7].map((n) => [n, 7]));
    expect(passos.every((p) => typeof p.frase === 'string' && p.frase)).toBe(true);
    expect((await fim).pode_aplicar).toBe(true);
    expect((await servicos.energiaPainel()).perfis_de_jogo).toEqual([]);
    await servicos.salvarCalibradoParaOJogo(await servicos.executavelParaOPerfil());
    expect((await servicos.energiaPainel()).perfis_de_jogo).toEqual([{ executavel: 'FiveM_GTAProcess.exe', titulo: 'FiveM' }]);
  });

  it('recusas da demonstração com os textos dela', async () => {
    const { servicos, servicosDeJogo } = await carregarCom(null, SERVICOS);
    await expect(servicos.rotaDoJogo()).rejects.toBe(
      'Não descobri o servidor do jogo: abra o jogo e entre numa partida antes de medir a rota.',
    );
    await expect(servicos.ligarTurbo(true)).rejects.toBe('Abra o jogo primeiro: o Turbo mede o jogo aberto.');
    await expect(servicos.compartilharProva()).rejects.toBe('Ainda não há prova com comparação justa para compartilhar.');
    await expect(servicos.mostrarSobreposicao()).rejects.toBe('Abra o jogo primeiro: o FPS fica no canto da janela dele.');
    await expect(servicosDeJogo.jogoLisoAplicar()).rejects.toBe('Demonstração: nada é gravado.');
  });

  it('a troca de Hz numera os tokens e voltar põe 60 Hz', async () => {
    const { servicos } = await carregarCom(null, SERVICOS);
    const d = (await servicos.hardware()).telas[0].dispositivo;
    expect((await servicos.trocarHz(d, 144)).token).toBe('1');
    expect((await servicos.hardware()).telas[0].hz_atual).toBe(144);
    expect((await servicos.trocarHz(d, 120)).token).toBe('2');
    await servicos.voltarTroca('2');
    expect((await servicos.hardware()).telas[0].hz_atual).toBe(60);
  });
});
