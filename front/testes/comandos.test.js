// The wrappers against the program's command list (the file the native build and its test read too):
// each names a listed command and sends exactly that command's page keys, in parameter order.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { canalFalso, carregarCom } from './canal_falso.js';

const tabela = JSON.parse(readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../src/comandos/lista_de_comandos.json'), 'utf8'));
const DO_PROGRAMA = new Set(['AppState', 'application handle']);
const chavesDaPagina = new Map(tabela.comandos.map((l) => [l.nome, l.entradas.filter((e) => !DO_PROGRAMA.has(e))]));

afterEach(() => delete window.__QUELMO_INTERNOS__);

async function comCanal() {
  const canal = canalFalso(new Proxy({}, { get: () => null }));
  const m = await carregarCom(canal.internos, '../src/console/comandos/comandos.js');
  return { canal, ...m };
}

describe('comandos', () => {
  it('cada invólucro manda um comando da tabela com exatamente as chaves dele, na ordem dos parâmetros', async () => {
    const { canal, comandos } = await comCanal();
    for (const [propriedade, f] of Object.entries(comandos)) {
      canal.chamadas.length = 0;
      const valores = Array.from({ length: 8 }, (_, i) => 'v' + i);
      await f(...valores);
      expect(canal.chamadas, propriedade).toHaveLength(1);
      const { nome, argumentos } = canal.chamadas[0];
      expect(chavesDaPagina.has(nome), nome).toBe(true);
      const chaves = chavesDaPagina.get(nome);
      expect(Object.keys(argumentos), nome).toEqual(chaves);
      chaves.forEach((k, i) => expect(argumentos[k], nome + '.' + k).toBe('v' + i));
    }
  });

  it('cada serviço que só encaminha chama um comando da tabela pelo invólucro dele', async () => {
    const { comandos, nomeDoInvolucro } = await comCanal();
    const { ENCAMINHADOS, ENCAMINHADOS_DE_JOGO } = await import('../src/console/comandos/encaminhados.js');
    for (const [metodo, comando] of [...Object.entries(ENCAMINHADOS), ...Object.entries(ENCAMINHADOS_DE_JOGO)]) {
      expect(chavesDaPagina.has(comando), `${metodo}: ${comando}`).toBe(true);
      expect(comandos[nomeDoInvolucro(comando)], `${metodo}: ${comando}`).toBeTypeOf('function');
    }
  });

  it('o nome do invólucro é o comando em lowerCamelCase, dígitos ficam', async () => {
    const { canal, comandos, nomeDoInvolucro } = await comCanal();
    for (const [propriedade, comando] of [
      ['cs2Painel', 'cs2_painel'],
      ['oQueOQuelmoAltera', 'o_que_o_quelmo_altera'],
      ['niveisDeVazezevcao', 'niveis_de_vazezevcao'],
      ['getPerformanceMetrics', 'get_performance_metrics'],
    ]) {
      canal.chamadas.length = 0;
      expect(nomeDoInvolucro(comando)).toBe(propriedade);
      await comandos[propriedade]();
      expect(canal.chamadas[0]).toEqual({ nome: comando, argumentos: {} });
    }
  });

  it('chaves sem valor vão como null, nenhuma fica de fora', async () => {
    const { canal, comandos } = await comCanal();
    await comandos.frameBoostLigar(3);
    await comandos.jogoLisoDepoisDaPartida('cs2.exe', undefined, 144);
    expect(canal.chamadas[0].argumentos).toEqual({ multiplicador: 3, semLimite: null, escala: null, alvo: null });
    expect(canal.chamadas[1].argumentos).toEqual({ executavel: 'cs2.exe', caminho: null, fps: 144, trancosPorMinuto: null });
  });

  it('devolve a resposta e o texto de erro do programa como vieram', async () => {
    const canal = canalFalso({ versao_do_app: { exibida: '4.0.1' } });
    const { comandos } = await carregarCom(canal.internos, '../src/console/comandos/comandos.js');
    await expect(comandos.versaoDoApp()).resolves.toEqual({ exibida: '4.0.1' });
    await expect(comandos.jogar('FiveM')).rejects.toBe('Command jogar not found');
  });

  it('fora do aplicativo um invólucro falha: não há canal', async () => {
    const { comandos } = await carregarCom(null, '../src/console/comandos/comandos.js');
    await expect(comandos.versaoDoApp()).rejects.toBeTypeOf('string');
  });
});
