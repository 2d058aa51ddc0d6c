// Draws the two game scenes behind the crosshair and colour previews and among the backgrounds
// (public/previas/fivem-rua.jpg, a city street, and fivem-morro.jpg, a hillside) on a canvas in
// Debian's chromium. Our own drawings, seeded, so a rerun gives the same pictures:
//   node scripts/desenhar_previas.mjs   (from front/)
import { writeFileSync, mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium } from '@playwright/test';

const LARGURA = 1600;
const ALTURA = 1000;
const QUALIDADE = 0.84;
const pasta = fileURLToPath(new URL('../public/previas/', import.meta.url));

// Runs in the page: every scene draws on a 2D context of LARGURA × ALTURA.
function desenhar(cena, L, A, qualidade) {
  const tela = document.createElement('canvas');
  tela.width = L;
  tela.height = A;
  const c = tela.getContext('2d');
  let semente = cena === 'rua' ? 1701 : 4242;
  const acaso = () => (semente = (semente * 16807) % 2147483647) / 2147483647;
  const entre = (a, b) => a + (b - a) * acaso();
  const gradiente = (x0, y0, x1, y1, paradas) => {
    const g = c.createLinearGradient(x0, y0, x1, y1);
    for (const [p, cor] of paradas) g.addColorStop(p, cor);
    return g;
  };
  const poligono = (pontos, cor) => {
    c.beginPath();
    pontos.forEach(([x, y], i) => (i ? c.lineTo(x, y) : c.moveTo(x, y)));
    c.closePath();
    c.fillStyle = cor;
    c.fill();
  };
  const nuvem = (x, y, r, alfa) => {
    c.fillStyle = `rgba(255,255,255,${alfa})`;
    for (let i = 0; i < 7; i++) {
      c.beginPath();
      c.ellipse(x + entre(-2.2, 2.2) * r, y + entre(-0.3, 0.3) * r, r * entre(0.8, 1.4), r * entre(0.45, 0.7), 0, 0, Math.PI * 2);
      c.fill();
    }
  };
  const palmeira = (x, y, altura, escala) => {
    c.strokeStyle = '#5b4632';
    c.lineWidth = 7 * escala;
    c.lineCap = 'round';
    c.beginPath();
    c.moveTo(x, y);
    c.quadraticCurveTo(x + 18 * escala, y - altura * 0.5, x + 8 * escala, y - altura);
    c.stroke();
    const tx = x + 8 * escala;
    const ty = y - altura;
    c.strokeStyle = '#2f6b3a';
    c.lineWidth = 5 * escala;
    for (let i = 0; i < 8; i++) {
      const ang = (i / 8) * Math.PI * 2 + 0.3;
      const comp = 70 * escala;
      c.beginPath();
      c.moveTo(tx, ty);
      c.quadraticCurveTo(tx + Math.cos(ang) * comp * 0.6, ty + Math.sin(ang) * comp * 0.3 - 20 * escala, tx + Math.cos(ang) * comp, ty + Math.abs(Math.sin(ang)) * comp * 0.5 + 10 * escala);
      c.stroke();
    }
  };

  if (cena === 'rua') {
    const fx = L * 0.5;
    const fy = A * 0.5;
    c.fillStyle = gradiente(0, 0, 0, fy, [[0, '#4f86c6'], [0.6, '#9cc3e6'], [1, '#f3d9b1']]);
    c.fillRect(0, 0, L, fy + 2);
    for (let i = 0; i < 6; i++) nuvem(entre(0, L), entre(60, fy * 0.55), entre(26, 48), entre(0.45, 0.8));
    // Far skyline at the vanishing point.
    for (let x = fx - 260; x < fx + 260; ) {
      const w = entre(24, 60);
      const h = entre(60, 230);
      c.fillStyle = `hsl(${entre(200, 225)}, 18%, ${entre(52, 66)}%)`;
      c.fillRect(x, fy - h, w, h);
      x += w + entre(0, 6);
    }
    // The two rows of façades, each a wall that runs to the vanishing point.
    for (const lado of [-1, 1]) {
      const perto = lado < 0 ? 0 : L;
      let t = 0;
      while (t < 0.93) {
        const t2 = Math.min(0.95, t + entre(0.09, 0.2));
        const xAt = (u) => perto + (fx + lado * 120 - perto) * u;
        const topo = entre(0.05, 0.4);
        const yTopo = (u) => topo * A * (1 - u) + (fy - (A * 0.5 - topo * A) * 0.18) * u;
        const yBase = (u) => A * 0.86 * (1 - u) + (fy + 6) * u;
        const tom = entre(15, 40);
        const luz = lado < 0 ? entre(58, 72) : entre(44, 58);
        poligono([[xAt(t), yTopo(t)], [xAt(t2), yTopo(t2)], [xAt(t2), yBase(t2)], [xAt(t), yBase(t)]], `hsl(${tom}, ${entre(18, 40)}%, ${luz}%)`);
        // Window rows converge with the wall.
        const andares = Math.round(entre(5, 11));
        for (let k = 1; k < andares; k++) {
          const f = k / andares;
          const colunas = Math.round(entre(3, 6));
          for (let j = 0; j < colunas; j++) {
            const u0 = t + ((t2 - t) * (j + 0.2)) / colunas;
            const u1 = t + ((t2 - t) * (j + 0.75)) / colunas;
            const y = (u) => yTopo(u) + (yBase(u) - yTopo(u)) * f * 0.82;
            const h = (u) => (yBase(u) - yTopo(u)) * 0.045;
            poligono([[xAt(u0), y(u0)], [xAt(u1), y(u1)], [xAt(u1), y(u1) + h(u1)], [xAt(u0), y(u0) + h(u0)]], acaso() < 0.25 ? '#f6e7a8' : `hsl(205, 30%, ${entre(22, 38)}%)`);
          }
        }
        t = t2 + entre(0, 0.015);
      }
    }
    // Sidewalks and the road.
    poligono([[0, A * 0.86], [fx - 120, fy + 6], [fx + 120, fy + 6], [L, A * 0.86], [L, A], [0, A]], '#b9b2a6');
    poligono([[L * 0.08, A], [fx - 70, fy + 6], [fx + 70, fy + 6], [L * 0.92, A]], '#3f4247');
    c.fillStyle = gradiente(0, fy, 0, A, [[0, 'rgba(255,255,255,0.08)'], [1, 'rgba(0,0,0,0.18)']]);
    c.fillRect(0, fy, L, A - fy);
    for (let u = 0.04; u < 0.97; u += 0.085) {
      const v = u + 0.04;
      const x = () => fx;
      const y = (w) => A - (A - fy - 6) * Math.sqrt(w);
      const meia = (w) => 7 * (1 - Math.sqrt(w)) + 0.5;
      poligono([[x(u) - meia(u), y(u)], [x(v) - meia(v), y(v)], [x(v) + meia(v), y(v)], [x(u) + meia(u), y(u)]], '#f2d14b');
    }
    // Lamps and palms along the kerbs, smaller toward the horizon.
    for (const lado of [-1, 1]) {
      for (let i = 0; i < 6; i++) {
        const u = 1 - Math.pow(0.72, i + 1);
        const x = (lado < 0 ? L * 0.06 : L * 0.94) + (fx + lado * 80 - (lado < 0 ? L * 0.06 : L * 0.94)) * u;
        const y = A * 0.9 + (fy + 6 - A * 0.9) * u;
        const e = 1 - u;
        if (i % 2) palmeira(x, y, 330 * e, e);
        else {
          c.strokeStyle = '#2b2d31';
          c.lineWidth = 6 * e + 1;
          c.beginPath();
          c.moveTo(x, y);
          c.lineTo(x, y - 300 * e);
          c.lineTo(x - lado * 50 * e, y - 300 * e);
          c.stroke();
          c.fillStyle = '#fff4c2';
          c.fillRect(x - lado * 50 * e - 10 * e, y - 300 * e, 20 * e + 1, 8 * e + 1);
        }
      }
    }
    // A red car coming toward the viewer.
    const cx = fx + 150;
    const cy = A * 0.8;
    poligono([[cx - 130, cy], [cx - 110, cy - 70], [cx + 110, cy - 70], [cx + 130, cy], [cx + 140, cy + 60], [cx - 140, cy + 60]], '#c62828');
    poligono([[cx - 92, cy - 62], [cx - 70, cy - 118], [cx + 70, cy - 118], [cx + 92, cy - 62]], '#8e1b1b');
    poligono([[cx - 80, cy - 66], [cx - 62, cy - 108], [cx + 62, cy - 108], [cx + 80, cy - 66]], '#9fc3dc');
    c.fillStyle = '#1b1c1f';
    c.fillRect(cx - 130, cy + 50, 44, 34);
    c.fillRect(cx + 86, cy + 50, 44, 34);
    c.fillStyle = '#fff1b0';
    c.fillRect(cx - 120, cy + 8, 40, 18);
    c.fillRect(cx + 80, cy + 8, 40, 18);
    c.fillStyle = '#222';
    c.fillRect(cx - 50, cy + 14, 100, 22);
  } else {
    const horizonte = A * 0.42;
    c.fillStyle = gradiente(0, 0, 0, horizonte, [[0, '#3d7cc9'], [0.7, '#a9cdee'], [1, '#e8efe4']]);
    c.fillRect(0, 0, L, horizonte + 4);
    for (let i = 0; i < 5; i++) nuvem(entre(0, L), entre(50, horizonte * 0.6), entre(30, 55), entre(0.5, 0.85));
    // Sea on the left, far mountains, then the hill.
    c.fillStyle = gradiente(0, horizonte, 0, A, [[0, '#5f97b8'], [1, '#2d5f7d']]);
    c.fillRect(0, horizonte, L, A - horizonte);
    const serra = (base, amplitude, cor, passo) => {
      c.beginPath();
      c.moveTo(0, base);
      for (let x = 0; x <= L; x += passo) c.lineTo(x, base - amplitude * (0.5 + 0.5 * Math.sin(x / 180 + base)) - entre(0, amplitude * 0.3));
      c.lineTo(L, base);
      c.closePath();
      c.fillStyle = cor;
      c.fill();
    };
    serra(horizonte + 10, 90, '#7d98a8', 40);
    // Light on the water.
    for (let i = 0; i < 90; i++) {
      c.fillStyle = `rgba(255,255,255,${entre(0.08, 0.3)})`;
      c.fillRect(entre(0, L * 0.5), entre(horizonte + 14, A), entre(12, 50), 2);
    }
    // The hill rises to the right.
    const morro = (x) => A * 0.95 - Math.max(0, Math.sin(((x - L * 0.1) / (L * 1.2)) * Math.PI)) * A * 0.62;
    c.beginPath();
    c.moveTo(L * 0.1, A);
    for (let x = L * 0.1; x <= L; x += 10) c.lineTo(x, morro(x));
    c.lineTo(L, A);
    c.closePath();
    c.fillStyle = gradiente(0, A * 0.3, 0, A, [[0, '#5c8f3a'], [1, '#2f5a25']]);
    c.fill();
    // Houses packed on the slope, nearer ones larger.
    for (let i = 0; i < 260; i++) {
      const x = entre(L * 0.22, L * 0.98);
      const topo = morro(x);
      const y = entre(topo + 10, Math.min(A * 0.98, topo + (A - topo) * 0.9));
      const e = 0.5 + (y - A * 0.3) / A;
      const w = entre(22, 46) * e;
      const h = entre(16, 34) * e;
      c.fillStyle = `hsl(${[8, 28, 45, 190, 0, 35][Math.floor(entre(0, 6))]}, ${entre(25, 60)}%, ${entre(55, 80)}%)`;
      c.fillRect(x, y - h, w, h);
      c.fillStyle = 'rgba(0,0,0,0.18)';
      c.fillRect(x + w * 0.7, y - h, w * 0.3, h);
      c.fillStyle = '#2e3b47';
      c.fillRect(x + w * 0.2, y - h * 0.7, w * 0.22, h * 0.3);
      if (acaso() < 0.3) {
        c.fillStyle = '#8b4a2b';
        c.fillRect(x - 2, y - h - 4 * e, w + 4, 4 * e);
      }
    }
    // A road winding up, and trees along it.
    c.strokeStyle = '#55575b';
    c.lineWidth = 34;
    c.lineCap = 'round';
    c.beginPath();
    c.moveTo(L * 0.05, A * 1.02);
    c.bezierCurveTo(L * 0.45, A * 0.92, L * 0.2, A * 0.7, L * 0.5, A * 0.62);
    c.bezierCurveTo(L * 0.72, A * 0.56, L * 0.58, A * 0.45, L * 0.7, A * 0.4);
    c.stroke();
    c.strokeStyle = '#e6d36a';
    c.lineWidth = 3;
    c.setLineDash([18, 16]);
    c.stroke();
    c.setLineDash([]);
    for (let i = 0; i < 70; i++) {
      const x = entre(L * 0.12, L);
      const y = entre(morro(x) + 20, A);
      const r = entre(10, 26) * (0.5 + y / A);
      c.fillStyle = `hsl(${entre(95, 130)}, ${entre(35, 55)}%, ${entre(20, 34)}%)`;
      c.beginPath();
      c.arc(x, y - r, r, 0, Math.PI * 2);
      c.fill();
    }
    palmeira(L * 0.12, A * 0.98, 360, 1.1);
    palmeira(L * 0.2, A * 1.0, 300, 0.9);
  }
  return tela.toDataURL('image/jpeg', qualidade);
}

const navegador = await chromium.launch({ executablePath: process.env.QUELMO_CHROMIUM ?? '/usr/bin/chromium', args: ['--disable-gpu'] });
try {
  const pagina = await navegador.newPage();
  mkdirSync(pasta, { recursive: true });
  for (const [cena, arquivo] of [['rua', 'fivem-rua.jpg'], ['morro', 'fivem-morro.jpg']]) {
    const url = await pagina.evaluate(([f, cena, L, A, q]) => new Function('return ' + f)()(cena, L, A, q), [desenhar.toString(), cena, LARGURA, ALTURA, QUALIDADE]);
    writeFileSync(pasta + arquivo, Buffer.from(url.split(',')[1], 'base64'));
    console.log(arquivo);
  }
} finally {
  await navegador.close();
}
