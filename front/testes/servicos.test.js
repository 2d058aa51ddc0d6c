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
  const DEMONSTRACAO = '../src/console/comandos/demonstracao.js';
  // A recording of a few calls: the page starts in sem_jogo, "Simular jogo" moves it to com_jogo.
  const GRAVACAO = {
    maquina: { partida_s: 300 },
    respostas: [
      { fase: 'sem_jogo', nome: 'jogo_aberto', argumentos: {}, resposta: null },
      { fase: 'com_jogo', nome: 'jogo_aberto', argumentos: {}, resposta: { nome: 'FiveM', executavel: 'FiveM_GTAProcess.exe', no_catalogo: true, perfil: { id: 'fivem' } } },
      { fase: 'sem_jogo', nome: 'turbo_do_jogo', argumentos: { nome: 'FiveM', menor: null }, resposta: { id: 'fivem' } },
      { fase: 'sem_jogo', nome: 'turbo_do_jogo', argumentos: { nome: 'CS2', menor: null }, resposta: { id: 'cs2' } },
      { fase: 'sem_jogo', nome: 'turbo_ligar', argumentos: { lembrado: false }, erro: 'Abra o jogo primeiro.' },
      { fase: 'com_jogo', nome: 'turbo_ligar', argumentos: { lembrado: false }, resposta: { ligado: true } },
      { fase: 'com_jogo', nome: 'frame_boost_painel', argumentos: {}, resposta: { ativo: null } },
      { fase: 'sem_jogo', nome: 'jogar', argumentos: { nome: 'FiveM' }, resposta: { jogo: 'FiveM' } },
      {
        fase: 'sem_jogo', nome: 'rede_provar_placa', argumentos: {}, resposta: { frase: 'pronto' },
        eventos: [['rede:placa', { passo: 1 }], ['rede:placa', { passo: 2 }]],
      },
    ],
  };

  async function demonstracao(gravacao = GRAVACAO) {
    const { criarDemonstracao } = await carregarCom(null, DEMONSTRACAO);
    return criarDemonstracao(gravacao);
  }

  it('responde a gravação: a mesma chamada, senão outra do comando na fase, senão a da outra fase', async () => {
    const { canal, simularJogo } = await demonstracao();
    const casos = [
      ['mesmos argumentos', 'turbo_do_jogo', { nome: 'CS2', menor: null }, { id: 'cs2' }],
      ['argumentos que não foram gravados', 'turbo_do_jogo', { nome: 'Valorant', menor: true }, { id: 'fivem' }],
      ['gravado só com o jogo aberto', 'frame_boost_painel', {}, { ativo: null }],
    ];
    for (const [caso, nome, argumentos, esperado] of casos) expect(await canal.invocar(nome, argumentos), caso).toEqual(esperado);
    await expect(canal.invocar('turbo_ligar', { lembrado: false })).rejects.toBe('Abra o jogo primeiro.');
    await simularJogo('FiveM');
    expect(await canal.invocar('turbo_ligar', { lembrado: false })).toEqual({ ligado: true });
  });

  it('um comando que a gravação não tem é recusado com o nome dele', async () => {
    const { canal } = await demonstracao();
    const { RECUSA_SEM_GRAVACAO } = await carregarCom(null, DEMONSTRACAO);
    await expect(canal.invocar('cs2_painel', {})).rejects.toBe(RECUSA_SEM_GRAVACAO('cs2_painel'));
    expect(RECUSA_SEM_GRAVACAO('cs2_painel')).toContain('cs2_painel');
  });

  it('cada resposta é uma cópia: mexer nela não muda a próxima', async () => {
    const { canal, simularJogo } = await demonstracao();
    await simularJogo('FiveM');
    (await canal.invocar('jogo_aberto', {})).nome = 'mexido';
    expect((await canal.invocar('jogo_aberto', {})).nome).toBe('FiveM');
  });

  it('os passos gravados chegam a quem ouve, um depois do outro, antes da resposta; quem soltou não ouve', async () => {
    vi.useFakeTimers();
    const { canal } = await demonstracao();
    const vistos = [];
    const id = await canal.ouvir('rede:placa', (e) => vistos.push(e.payload.passo));
    const outro = await canal.ouvir('rede:placa', () => vistos.push('solto'));
    await canal.soltar('rede:placa', outro);
    let resposta = null;
    canal.invocar('rede_provar_placa', {}).then((r) => (resposta = r));
    await vi.advanceTimersByTimeAsync(250);
    expect(vistos).toEqual([1]);
    expect(resposta).toBeNull();
    await vi.advanceTimersByTimeAsync(250);
    expect(vistos).toEqual([1, 2]);
    expect(resposta).toEqual({ frase: 'pronto' });
    await canal.soltar('rede:placa', id);
  });

  it('simular e fechar o jogo troca as respostas e conta o fim da partida gravada; por "jogar" ela é do console', async () => {
    vi.useFakeTimers();
    for (const [comoAbre, peloJogar] of [
      ['simulado', false],
      ['jogar', true],
    ]) {
      const { canal, simularJogo } = await demonstracao();
      const fins = [];
      await canal.ouvir('partida:terminou', (e) => fins.push(e.payload));
      expect(await canal.invocar('jogo_aberto', {})).toBeNull();
      if (comoAbre === 'jogar') await canal.invocar('jogar', { nome: 'FiveM' });
      else await simularJogo('FiveM');
      expect((await canal.invocar('jogo_aberto', {})).nome, comoAbre).toBe('FiveM');
      await simularJogo(null);
      expect(await canal.invocar('jogo_aberto', {})).toBeNull();
      await vi.advanceTimersByTimeAsync(250);
      expect(fins, comoAbre).toEqual([{ jogo: 'FiveM', executavel: 'FiveM_GTAProcess.exe', caminho: null, segundos: 300, pelo_jogar: peloJogar }]);
      // Closing again with no game open tells nothing.
      await simularJogo(null);
      await vi.advanceTimersByTimeAsync(1000);
      expect(fins).toHaveLength(1);
    }
  });

  it('a gravação guardada tem uma resposta para cada comando que as páginas pedem, e só para eles', async () => {
    const { COMANDOS_COM_ARGUMENTOS, COMANDOS_SEM_ARGUMENTOS } = await import('../src/console/comandos/lista.js');
    const { pedidosPelasPaginas } = await import('../scripts/pedidos_das_paginas.mjs');
    const gravacao = (await import('../src/console/comandos/demonstracao.json')).default;
    const gravados = new Set(gravacao.respostas.map((r) => r.nome));
    const pedidos = pedidosPelasPaginas([...COMANDOS_COM_ARGUMENTOS.map(([n]) => n), ...COMANDOS_SEM_ARGUMENTOS]);
    expect([...pedidos].filter((n) => !gravados.has(n))).toEqual([]);
    expect([...gravados].filter((n) => !pedidos.has(n))).toEqual([]);
  });

  it('o diagnóstico ao vivo gravado guarda das amostras tudo o que o cartão mede', async () => {
    const { leiturasAoVivo } = await import('../src/console/telas/prova/ao_vivo.js');
    const gravacao = (await import('../src/console/comandos/demonstracao.json')).default;
    const diagnosticos = gravacao.respostas.filter((r) => r.nome === 'diagnostico_ao_vivo');
    expect(diagnosticos.map((r) => r.fase)).toEqual(['com_jogo', 'sem_jogo']);
    for (const r of diagnosticos) expect(leiturasAoVivo(r.resposta).filter((l) => /não medido/.test(l.valor + l.sob))).toEqual([]);
  });

  it('um comando é pedido pelo nome do invólucro ou pelo próprio, como palavra inteira', async () => {
    const { pedidosPelasPaginas } = await import('../scripts/pedidos_das_paginas.mjs');
    const nomes = ['turbo_ligar', 'energia_aplicar', 'jogo_aberto', 'fundos_listar'];
    const pagina = "await comandos.turboLigar(false); await comandos.energiaAplicarCalibrado(); invocar('jogo_aberto');";
    expect([...pedidosPelasPaginas(nomes, [pagina])]).toEqual(['turbo_ligar', 'jogo_aberto']);
  });

  it('fora do aplicativo os serviços correm sobre a gravação e não mandam comando nenhum', async () => {
    const canal = canalFalso();
    const { servicos, servicosDeJogo } = await carregarCom(null, SERVICOS);
    window.__QUELMO_INTERNOS__ = canal.internos;
    // Answers the program gave over the recorded PC, with no game open and then with FiveM open.
    expect(await servicos.jogoAberto()).toBeNull();
    await expect(servicos.ligarTurbo(false)).rejects.toBe('Abra o jogo primeiro: o Turbo mede o jogo aberto.');
    await expect(servicos.rotaDoJogo()).rejects.toBe(
      'Não descobri o servidor do jogo: abra o jogo e entre numa partida antes de medir a rota.',
    );
    await servicos.simularJogo('FiveM');
    expect(await servicos.jogoAberto()).toEqual({ nome: 'FiveM' });
    expect(await servicosDeJogo.jogoAberto()).toEqual({ id: 'fivem', nome: 'FiveM' });
    expect(await servicos.processoDoJogo()).toBe('FiveM_GTAProcess.exe');
    expect(canal.chamadas).toEqual([]);
  });
});
