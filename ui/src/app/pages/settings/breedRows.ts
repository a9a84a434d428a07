// The breeds card's rows: the name as saved and the name as edited.
export interface BreedRow {
  from: string;
  to: string;
}

export function rowsOf(list: readonly string[]): BreedRow[] {
  return list.map((name) => ({ from: name, to: name }));
}

/** True when the edited list differs from the saved one, in content or order. */
export function breedsChanged(rows: readonly BreedRow[], saved: readonly string[]): boolean {
  return rows.length !== saved.length || rows.some((row, i) => row.to !== saved[i]);
}

/** Every row whose saved name was edited. */
export function renamesOf(rows: readonly BreedRow[]): BreedRow[] {
  return rows.filter((row) => row.from !== '' && row.from !== row.to).map(({ from, to }) => ({ from, to }));
}
