// The crosshair settings shared by the console and the crosshair page.

// The page's address fragment carries the settings as base64url JSON; anything else is no settings.
export function lerMiraDoFragmento(fragmento) {
  const texto = (fragmento || '').replace(/^#/, '');
  if (!texto) return null;
  try {
    const base64 = texto.replace(/-/g, '+').replace(/_/g, '/');
    const bytes = Uint8Array.from(atob(base64 + '='.repeat((4 - (base64.length % 4)) % 4)), (c) => c.charCodeAt(0));
    const mira = JSON.parse(new TextDecoder().decode(bytes));
    return mira && typeof mira === 'object' ? mira : null;
  } catch {
    return null;
  }
}
