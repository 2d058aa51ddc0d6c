// The host's internals object (CONTRATO_DA_PAGINA.md), looked up once when the page loads: absent
// outside the application, which is demonstration mode.
export const internos = (typeof window !== 'undefined' && window.__QUELMO_INTERNOS__) || null;
export const dentroDoApp = internos !== null;
