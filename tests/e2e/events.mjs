// Texts and steps of the animal-event journeys (treatments, births, sales,
// the card): texts come from the front end's own dictionaries.
import { dictionaries } from './dictionary.mjs';
import { hostSql } from './steps.mjs';

export const eventTexts = dictionaries;

const figureFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 });

/** A figure as the program writes it in a text: French separators, in a left-to-right isolate. */
export const figure = (n) => `\u2066${figureFormat.format(n)}\u2069`;

/**
 * The text of a refused field: the dictionary's "err_field_…" with the
 * field's label and values filled in, a limit given as a number written as a figure.
 */
export function fieldRefusal(t, code, field, values = {}) {
  let text = t[`err_field_${code}`];
  for (const [name, value] of Object.entries({ field, ...values })) {
    text = text.replace(`{${name}}`, typeof value === 'number' ? figure(value) : String(value));
  }
  return text;
}

/** Inserts animals ([code, sex, birth date, breeder, zone id?, ear tag?]) straight into the farm. */
export async function seedAnimals(host, animals) {
  await hostSql(host, 'db_batch', {
    stmts: animals.map(([code, sex, birth, breeder, zone = null, tag = null]) => ({
      sql:
        "INSERT INTO animals (code, sex, birth_date, is_breeder, zone_id, ear_tag, origin, entry_date) VALUES (?, ?, ?, ?, ?, ?, 'initial', '2024-01-01')",
      params: [code, sex, birth, breeder, zone, tag],
    })),
  });
}

/** One value of the farm read straight from its database. */
export async function scalar(host, sql, params = []) {
  const [row] = await hostSql(host, 'db_select', { sql, params });
  return row ? Object.values(row)[0] : undefined;
}

/** Opens a page by its menu entry. */
export async function openMenu(page, label) {
  await page.locator('nav.nav').getByRole('button', { name: label }).click();
  await page.locator('nav.nav [aria-current=page]', { hasText: label }).waitFor();
}

/** Opens the card of an animal from the animals page. */
export async function openCard(page, t, code) {
  await openMenu(page, t.animals);
  // The code's own cell: a lamb's row names its dam by her code too.
  await page.locator('.animal-list tbody tr > td:first-child', { hasText: code }).first().click();
  await page.getByRole('heading', { name: new RegExp(`${t.animalCard}: ${code}`) }).waitFor();
}

/** The sale dialog's split box over two animals: what is typed, then the two prices it gives or the refusal it shows. */
export const splitBoxCases = (t) => [
  ['1.500', { refusal: fieldRefusal(t, 'ambiguous', t.splitTotal, { typed: '1.500', whole: '1500', decimal: '1,5' }) }],
  ['1500', { prices: ['750', '750'] }],
  ['1 500', { prices: ['750', '750'] }],
  ['1500,50', { prices: ['750,25', '750,25'] }],
  ['-300', { refusal: fieldRefusal(t, 'min', t.splitTotal, { min: 0.01 }) }],
  ['abc', { refusal: fieldRefusal(t, 'number', t.splitTotal) }],
  ['', { refusal: fieldRefusal(t, 'required', t.splitTotal) }],
];
