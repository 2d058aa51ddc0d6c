// Demonstration samples of the system screen and its tabs, in the shapes the real commands answer.
const esperar = (ms) => new Promise((r) => setTimeout(r, ms));
const copia = (v) => (v === undefined ? v : JSON.parse(JSON.stringify(v)));

function item(id, name, category, state, extra = {}) {
  return {
    id, name, category, state,
    honest_effect: extra.honest_effect ?? '',
    expected_gain: extra.expected_gain ?? 'Situational',
    requires_admin: !!extra.requires_admin,
    requires_restart: !!extra.requires_restart,
    reversible: extra.reversible ?? true,
    recommended: extra.recommended ?? true,
    expert: !!extra.expert,
    retirado: false,
    cuidado: extra.cuidado ?? null,
    risco_de_fps: extra.risco_de_fps ?? null,
    security_tradeoff: !!extra.security_tradeoff,
    detail: extra.detail ?? null,
  };
}

export function criarAmostrasDoSistema() {
  const catalogo = [
    item('game_dvr_off', 'Desligar a gravação em segundo plano', 'Gaming', 'Applied', {
      honest_effect: 'A Game Bar para de gravar os últimos minutos enquanto você joga.', expected_gain: 'Measurable',
    }),
    item('mouse_precisao_off', 'Tirar a aceleração do mouse', 'Gaming', 'Available', {
      honest_effect: 'A mira anda o mesmo tanto que a mão, rápido ou devagar.', expected_gain: 'Responsiveness',
    }),
    item('hags_on', 'Agendamento de GPU por hardware', 'System', 'Available', {
      honest_effect: 'A placa organiza a própria fila de trabalho.', requires_admin: true, requires_restart: true,
      risco_de_fps: { risco: 'PodeCustar', rotulo: 'em placas antigas', quando: 'com o driver de antes de 2021' },
    }),
    item('nagle_off', 'Mandar pacotes pequenos sem esperar', 'Network', 'AlreadyOptimal', {
      honest_effect: 'O Windows já manda cada pacote assim que ele fica pronto.', expected_gain: 'NoGain', recommended: false,
    }),
    item('spectre_off', 'Desligar as proteções do processador', 'System', 'Available', {
      honest_effect: 'Alguns jogos ganham um pouco; o PC fica menos protegido.', expert: true, recommended: false,
      security_tradeoff: true, requires_admin: true, requires_restart: true,
    }),
  ];
  const inicializacao = [
    { hive: 'HKCU', name: 'Discord', command: '"C:\\Users\\voce\\AppData\\Local\\Discord\\Update.exe" --processStart Discord.exe', executable: 'Update.exe', enabled: true, classe: 'Util' },
    { hive: 'HKCU', name: 'Spotify', command: 'C:\\Users\\voce\\AppData\\Roaming\\Spotify\\Spotify.exe --autostart', executable: 'Spotify.exe', enabled: true, classe: 'Opcional' },
    { hive: 'HKLM', name: 'RtkAudUService', command: 'C:\\Windows\\System32\\RtkAudUService64.exe -background', executable: 'RtkAudUService64.exe', enabled: true, classe: 'Essencial' },
  ];
  const limpeza = [
    { id: 'temporarios', nome: 'Arquivos temporários', explica: 'O que os programas deixaram na pasta temporária.', bytes: 1_843_200_000 },
    { id: 'relatorios', nome: 'Relatórios de erro', explica: 'Relatórios que o Windows guardou depois de travamentos.', bytes: 48_000_000 },
    { id: 'temporarios_do_windows', nome: 'Temporários do Windows', explica: 'A pasta temporária do próprio Windows.', bytes: 640_000 },
  ];
  const restauracao = {
    available: true,
    message: 'A proteção do sistema está ligada no disco C:.',
    points: [{ sequence: 12, description: 'QUELMO: antes do plano', created_at: '2026-12-10 21:14' }],
  };
  const processos = [
    { name: 'chrome.exe', cpu_percent: 6.4, ram_mb: 1840, instances: 14, in_startup: false },
    { name: 'Discord.exe', cpu_percent: 1.2, ram_mb: 410, instances: 5, in_startup: true },
    { name: 'OneDrive.exe', cpu_percent: 0.3, ram_mb: 96, instances: 1, in_startup: true },
  ];
  const tarefas = [
    { name: 'GoogleUpdateTaskMachineUA', path: '\\', author: 'Google LLC', enabled: true, microsoft: false },
    { name: 'AdobeGCInvoker-1.0', path: '\\', author: '', enabled: true, microsoft: false },
    { name: 'ScheduledDefrag', path: '\\Microsoft\\Windows\\Defrag\\', author: 'Microsoft Corporation', enabled: true, microsoft: true },
  ];
  const servicosDeFora = [
    { name: 'VendorUpdater', display_name: 'Atualizador do fabricante', path: 'C:\\Program Files\\Vendor\\upd.exe', start_mode: 'Automatic', running: true, ram_mb: 12.4, protected: null },
    { name: 'NVDisplay.ContainerLocalSystem', display_name: 'NVIDIA Display Container LS', path: 'C:\\Windows\\System32\\DriverStore\\NVDisplay.Container.exe', start_mode: 'Automatic', running: true, ram_mb: 28.1, protected: 'Vídeo' },
  ];
  const programas = {
    items: [
      { name: 'McAfee LiveSafe', publisher: 'McAfee, LLC', kind: 'TrialSecurity', size_mb: 412, reason: 'Antivírus de teste: some junto com o Windows Defender ligado.', package: null, removable_here: false },
      { name: 'Candy Crush Saga', publisher: 'king.com', kind: 'StoreApp', size_mb: null, reason: 'Veio instalado pela Loja.', package: 'king.com.CandyCrushSaga_1.0_x86__kgqvnymyfvs32', removable_here: true },
    ],
    total_mb: 412,
    unmeasured: 1,
    programs_scanned: 86,
    lacunas: [],
  };

  return {
    catalogo: async () => copia(catalogo),
    aplicarAjuste: async (id) => {
      const a = catalogo.find((x) => x.id === id);
      if (!a) return { success: false, applied: false, requires_restart: false, message: 'Ajuste desconhecido.' };
      a.state = 'Applied';
      return { success: true, applied: true, requires_restart: a.requires_restart, message: 'Aplicado (demonstração).' };
    },
    desfazerAjuste: async (id) => {
      const a = catalogo.find((x) => x.id === id);
      if (a) a.state = 'Available';
      return { success: true, applied: false, requires_restart: !!a?.requires_restart, message: 'Desfeito (demonstração).' };
    },
    inicializacao: async () => copia(inicializacao),
    definirInicializacao: async (entrada, ligado) => {
      const i = inicializacao.find((x) => x.hive === entrada?.hive && x.name === entrada?.name);
      if (i) i.enabled = !!ligado;
      return { success: !!i, applied: !!ligado, requires_restart: false, message: i ? 'Feito (demonstração).' : 'Entrada desconhecida.' };
    },
    medirLimpeza: async () => copia(limpeza),
    limpar: async (id) => {
      await esperar(800);
      const l = limpeza.find((x) => x.id === id);
      const bytes = l ? l.bytes : 0;
      if (l) l.bytes = 0;
      return { bytes_liberados: bytes, apagados: bytes ? 214 : 0, ficaram: bytes ? 3 : 0 };
    },
    restauracao: async () => copia(restauracao),
    criarPontoDeRestauracao: async () => {
      await esperar(1200);
      restauracao.points.push({ sequence: 13, description: 'QUELMO: ponto manual', created_at: '2026-12-17 20:02' });
      return 'Ponto de restauração criado (demonstração).';
    },
    processosPesados: async () => copia(processos).map((p) => ({ ...p, cpu_percent: Math.max(0, p.cpu_percent + (Math.random() - 0.5)) })),
    medirGargalo: async (seconds) => {
      await esperar(1200);
      return {
        limite: 'Gpu', summary: 'A placa de vídeo chegou no limite.',
        advice: 'É o que se espera num jogo pesado: a placa trabalha no máximo.\n\nBaixar a resolução ou a qualidade das sombras dá FPS.',
        cpu_total: 38, cpu_max_core: 71, gpu_percent: 98, vram_used_mb: 6120, vram_total_mb: 8192,
        ram_available_gb: 17.4, ram_total_gb: 32, disk_percent: 4, samples: 10, seconds: Number(seconds) || 10,
      };
    },
    placaDeVideo: async () => ({
      marca: 'nvidia', nome: 'NVIDIA GeForce RTX 3070', driver: '560.94', driver_data: '12/09/2024', driver_dias: 96,
      driver_origem: 'NVIDIA', driver_generico: false, vram_gb: 8,
    }),
    fichaDaBios: async () => ({
      leitura: { cpu: 'AMD Ryzen 7 7800X3D 8-Core Processor', microcodigo: 174_063_636, integridade_de_memoria: true, tempo_da_bios_s: 21.4, lacunas: [] },
      defeitos: [{ tipo: 'BootLentoAm5', segundos: 21.4 }],
      notebook: false,
    }),
    passoAPassoDaBios: async () => ({
      leitura: { placa_mae: 'ASUS TUF GAMING B650-PLUS', versao_da_bios: '2613', data_da_bios: '20240712000000.000000+000', uefi: true, secure_boot: true, lacunas: [] },
      passos: [
        { titulo: 'Perfil de memória (EXPO)', onde: 'Ai Tweaker › Ai Overclock Tuner', o_que_faz: 'Põe a memória na velocidade da caixa.', risco_e_volta: 'Baixo: se não ligar, a placa volta sozinha ao padrão.', medido_aqui: true },
        { titulo: 'Memory Context Restore', onde: 'Ai Tweaker › DRAM Timing Control', o_que_faz: 'Reaproveita o treino da memória a cada boot.', risco_e_volta: 'Baixo: desligue de novo se o PC ficar instável.', medido_aqui: false },
      ],
    }),
    memoriaInstalada: async () => ({ slots: 4, pentes_gb: [16, 16], canais: 2, mhz: 6000 }),
    salvarFichaDaBios: async () => 'Documentos\\ficha-da-bios.txt',
    reiniciarNaBios: async () => null,
    checarEssenciais: async () => ({
      servicos: [
        { servico: 'AppXSvc', inicio: 'Desativado' },
        { servico: 'ClipSVC', inicio: 'Ativo' },
        { servico: 'TokenBroker', inicio: 'Ativo' },
      ],
      desativados: 1,
      fabricante: null,
      modelo: null,
    }),
    religarEssenciais: async () => 'Demonstração: religados.',
    servicosDeOutrosProgramas: async () => copia(servicosDeFora),
    definirInicioDoServico: async (name) => 'Demonstração: ' + (servicosDeFora.find((s) => s.name === name)?.display_name ?? name) + ' mudado.',
    tarefasAgendadas: async () => copia(tarefas),
    definirTarefaAgendada: async (path, name) => 'Demonstração: ' + name + ' mudada.',
    programasDeFabrica: async () => copia(programas),
    removerAppDaLoja: async (pacote) => 'Demonstração: ' + (programas.items.find((p) => p.package === pacote)?.name ?? pacote) + ' removido.',
    abrirAplicativosDoWindows: async () => null,
  };
}
