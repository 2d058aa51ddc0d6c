// Local storage as the console uses it: a storage that throws (private mode, full disk, a blocked
// origin) reads as absent and swallows writes, so it never breaks a screen.
function area() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function ler(chave) {
  try {
    return area()?.getItem(chave) ?? null;
  } catch {
    return null;
  }
}

// Answers whether the value was kept; callers that must know (the own background image) check it.
export function gravar(chave, valor) {
  try {
    const a = area();
    if (!a) return false;
    a.setItem(chave, String(valor));
    return true;
  } catch {
    return false;
  }
}

export function apagar(chave) {
  try {
    area()?.removeItem(chave);
  } catch {
    // nothing to keep
  }
}
