// The seasonal calendar comes with the settings work; until then no date falls in a season.
export function epocaDoDia(_data) {
  return null;
}

export function epocaPorId(_id) {
  return null;
}
