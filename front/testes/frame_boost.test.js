// The Frame Boost panel's choices in effect and its texts.
import { describe, expect, it } from 'vitest';
import {
  CHAVES,
  efeito,
  escolhasGuardadas,
  fonteDeImagem,
  linhaDeSituacao,
  linhaDoJogo,
  pedidoDaLembrada,
  pedidoDeLigar,
  textoDaFaixa,
} from '../src/console/telas/turbo/frame_boost/frame_boost.js';

const proprio = { recurso: 'FrameBoostQuelmo', nome: 'Frame Boost do QUELMO', suporte: { estado: 'Suportado' } };
const resposta = (mais = {}) => ({ jogo: 'Jogo', recomendado: proprio, multiplicadores: [2, 3], hz: 165, estimativas: [], ...mais });
const guardado = (valores) => (k) => (k in valores ? valores[k] : null);
const escolhas = (mais = {}) => ({ multiplicador: 0, escala: null, alvo: null, ...mais });

describe('escolhas guardadas', () => {
  it.each([
    [{}, { multiplicador: 0, escala: null, alvo: null, nitidez: 0.2 }],
    [{ [CHAVES.multiplicador]: 'abc', [CHAVES.escala]: 'Enorme', [CHAVES.alvo]: 'x', [CHAVES.nitidez]: '7' }, { multiplicador: 0, escala: null, alvo: null, nitidez: 0.2 }],
    [{ [CHAVES.multiplicador]: '3', [CHAVES.escala]: 'Qualidade', [CHAVES.alvo]: '120', [CHAVES.nitidez]: '0' }, { multiplicador: 3, escala: 'Qualidade', alvo: 120, nitidez: 0 }],
  ])('%j', (valores, esperado) => expect(escolhasGuardadas(guardado(valores))).toEqual(esperado));
});

describe('multiplicador em efeito', () => {
  it.each([
    ['3 com [2]', 3, [2], null, 2],
    ['5 com [2,3,4]', 5, [2, 3, 4], null, 4],
    ['1 sem escala', 1, [2, 3], null, 2],
    ['1 com escala', 1, [2, 3], 'Qualidade', 1],
    ['Auto', 0, [2, 3], null, 0],
    ['nada oferecido', 3, [], null, 2],
  ])('%s', (_, m, oferecidos, esc, esperado) => {
    const ef = efeito(resposta({ multiplicadores: oferecidos }), escolhas({ multiplicador: m, escala: esc }), true);
    expect(ef.multiplicador).toBe(esperado);
  });

  it('sem a escala permitida, a guardada não vale nem no ligar nem no lembrado', () => {
    const ef = efeito(resposta(), escolhas({ multiplicador: 1, escala: 'Qualidade' }), false);
    expect(ef.escala).toBeNull();
    expect(ef.multiplicador).toBe(2);
    expect(pedidoDeLigar(ef).escala).toBeNull();
    expect(pedidoDaLembrada({ multiplicador: 2, escala: 'Qualidade', alvo_fps: 90 }, false)).toEqual({ multiplicador: 2, escala: null, alvo: null });
    expect(pedidoDaLembrada({ multiplicador: 0, escala: 'Qualidade', alvo_fps: 90 }, true)).toEqual({ multiplicador: 0, escala: 'Qualidade', alvo: 90 });
  });

  it('só o gerador próprio leva escala', () => {
    const afmf = { recurso: 'FrameBoostAfmf', nome: 'AFMF', suporte: { estado: 'Suportado' } };
    expect(efeito(resposta({ recomendado: afmf }), escolhas({ escala: 'Qualidade' }), true).escala).toBeNull();
  });
});

describe('alvo e faixa', () => {
  it('alvo igual ao monitor não vale; os mostrados ficam abaixo', () => {
    const ef = efeito(resposta({ hz: 144 }), escolhas({ alvo: 144 }), false);
    expect(ef.alvo).toBeNull();
    expect(ef.alvos).toEqual([60, 90, 120]);
  });

  const dois = [{ multiplicador: 2, faixa: { minimo: 100, maximo: 120, origem: 'Estimado' } }, { multiplicador: 3, faixa: { minimo: 150, maximo: 170 } }];
  it.each([
    ['Auto limitado ao monitor', escolhas(), {}, '165'],
    ['Auto limitado ao alvo', escolhas({ alvo: 90 }), {}, '90'],
    ['Auto num monitor alto', escolhas(), { hz: 480 }, '300–360'],
    ['Auto competitivo usa o 2×', escolhas(), { auto_competitivo: true }, '100–120'],
    ['3×', escolhas({ multiplicador: 3 }), {}, '150–170'],
    ['só escala', escolhas({ multiplicador: 1, escala: 'Qualidade' }), {}, null],
    ['Auto sem Hz', escolhas(), { hz: null }, null],
  ])('%s', (_, esc, mais, texto) => expect(textoDaFaixa(efeito(resposta({ estimativas: dois, ...mais }), esc, true).faixa)).toBe(texto));

  it('o alvo só vai com Auto', () => {
    expect(pedidoDeLigar(efeito(resposta(), escolhas({ alvo: 90 }), true))).toEqual({ multiplicador: 0, escala: null, alvo: 90 });
    expect(pedidoDeLigar(efeito(resposta(), escolhas({ multiplicador: 2, alvo: 90 }), true)).alvo).toBeNull();
  });
});

describe('gerador recomendado', () => {
  it.each([
    ['próprio', proprio, true, false],
    ['AFMF', { recurso: 'FrameBoostAfmf' }, true, false],
    ['Smooth Motion experimental', { recurso: 'FrameBoostSmoothMotion', suporte: { motivo: 'Experimental nesta placa' } }, true, true],
    ['Smooth Motion do driver', { recurso: 'FrameBoostSmoothMotion', suporte: { motivo: 'Ligue no painel' } }, false, false],
    ['do jogo', { recurso: 'FrameBoostDoJogo' }, false, false],
  ])('%s', (_, rec, podeLigar, experimental) => {
    const ef = efeito(resposta({ recomendado: rec }), escolhas(), false);
    expect([ef.podeLigar, ef.experimental]).toEqual([podeLigar, experimental]);
  });
});

describe('sessão ao vivo', () => {
  const base = { recurso: 'FrameBoostQuelmo', multiplicador: 2, automatico: false, situacao: 'Gerando', hz: 165, fps_do_jogo: 80 };
  it.each([
    ['driver', { ...base, pelo_driver: true, nota: 'Pelo driver.' }, 'Pelo driver.'],
    ['procurando', { ...base, situacao: 'ProcurandoJanela' }, 'Ajustando à janela do jogo…'],
    ['auto com atraso e placa', { ...base, automatico: true, multiplicador: 3, atraso_ms: { valor: 7.25 }, placa_pct: 12 }, 'Auto (agora 3×) · monitor de 165 Hz · atraso +7,3 ms (estimado) · usa 12,0% da placa (medido)'],
    ['só escala', { ...base, multiplicador: 1, escala: 'Qualidade', jogo_px: [1280, 720], tela_px: [1920, 1080] }, 'jogo 1280×720 → tela 1920×1080 · só escala, sem gerar quadros · monitor de 165 Hz'],
  ])('situação: %s', (_, ativo, texto) => expect(linhaDeSituacao(ativo)).toBe(texto));

  it.each([
    ['conferindo', base, 'Jogo a 80 fps · conferindo se o jogo perde FPS com o Frame Boost…'],
    ['uma comparação', { ...base, manteve_pct: 97.44, comparacoes: 1 }, 'Jogo a 80 fps · manteve 97,4% do FPS com o Frame Boost (medido em 1 comparação)'],
    ['várias', { ...base, manteve_pct: 90, comparacoes: 4 }, 'Jogo a 80 fps · manteve 90,0% do FPS com o Frame Boost (medido em 4 comparações)'],
    ['pelo driver', { ...base, pelo_driver: true }, null],
    ['sem quadros', { ...base, situacao: 'SemQuadros' }, null],
  ])('jogo: %s', (_, ativo, texto) => expect(linhaDoJogo(ativo)).toBe(texto));
});

describe('imagens da comparação', () => {
  it.each([
    ['data:image/png;base64,AAAA', true],
    ['data:image/webp;base64,AAAA', true],
    ['data:image/svg+xml;base64,AAAA', false],
    ['https://exemplo.com/a.png', false],
    ['javascript:alert(1)', false],
    [null, false],
  ])('%s', (v, aceita) => expect(fonteDeImagem(v) !== null).toBe(aceita));
});
