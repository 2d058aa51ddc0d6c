// Page tests: Debian's chromium (no browser download) against the program built in $QUELMO_BUILD,
// one fresh simulated PC per test (tests/navegador/fixture.js).
import { defineConfig } from '@playwright/test';
import { fileURLToPath } from 'node:url';
import { availableParallelism } from 'node:os';

const build = process.env.QUELMO_BUILD ?? fileURLToPath(new URL('../build', import.meta.url));

export default defineConfig({
  testDir: fileURLToPath(new URL('../tests/navegador', import.meta.url)),
  outputDir: build + '/navegador/resultados',
  // A test spends most of its time waiting (the page's transitions, the PC's clock, the program's
  // answers): two per core keep the cores busy (a third of a core per test when measured), and four at
  // most, for the machine is shared.
  workers: Math.min(4, 2 * availableParallelism()),
  // Every test has its own PC and page: a long file does not keep one worker busy alone at the end.
  fullyParallel: true,
  // A failure counts the first time it shows.
  retries: 0,
  timeout: 120_000,
  expect: { timeout: 20_000 },
  reporter: [['list']],
  use: {
    viewport: { width: 1280, height: 800 },
    locale: 'pt-BR',
    launchOptions: {
      executablePath: process.env.QUELMO_CHROMIUM ?? '/usr/bin/chromium',
      args: [
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
  },
});
