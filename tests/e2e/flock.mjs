// Texts and steps of the flock journeys (animals, zones, buying, ewe ranking)
// in each language; elements are found by role and accessible name.
import { dictionaries } from './dictionary.mjs';
import { newFarm, pickerInLanguage, startApp } from './steps.mjs';

/** The flock journeys' texts, from the front end's dictionary `d`. */
const texts = (d) => ({
  nav: {
    animals: d.animals,
    zones: d.zones,
    buy: d.buy,
    ewes: d.ewePerf,
  },
  addAnimal: '+ ' + d.addAnimal,
  buyButton: '🛒 ' + d.purchase,
  count: d.count,
  save: d.save,
  cancel: d.cancel,
  delete: d.delete,
  saved: d.saved,
  sex: d.sex,
  male: '♂ ' + d.male,
  breeder: '🐏 ' + d.breeder,
  zone: d.zone,
  status: d.status,
  category: d.category,
  all: d.all,
  sold: d.s_sold,
  ram: d.c_ram,
  ewe: d.c_ewe,
  noAnimals: d.noAnimals,
  noZone: d.noZone,
  earTag: d.earTag,
  animalCard: d.animalCard,
  edit: '✏️ ' + d.edit,
  name: d.name,
  notes: d.notes,
  errEarTagGroup: d.err_ear_tag_group,
  newZone: '+ ' + d.newZone,
  zoneName: d.zoneName,
  moveHere: '⇄ ' + d.moveHere,
  selectAll: d.selectAll,
  heads: d.heads,
  showAnimals: '🐑 ' + d.showAnimals,
  moved: d.moved,
  errNameTaken: d.err_name_taken,
  fromZone: d.fromZone,
  ewePerf: '🏆 ' + d.ewePerf,
  print: '🖨 ' + d.print,
  groupByBreed: d.groupByBreed,
  active: d.s_active,
  balance: d.balance,
  code: d.ewe,
  replace: d.v_replace,
  buyTitle: '🛒 ' + d.buyTitle,
  totalPrice: d.totalPrice + ' (DH)',
  withLamb: '🍼 ' + d.boughtWithLamb,
  addLamb: '+ ' + d.addLamb,
  lambAge: d.lambAge,
  lamb: d.lambN,
  buyDone: d.buyDone,
  date: d.date,
  errFutureDate: d.err_future_date,
  capacity: `${d.capacity} (${d.heads})`,
});

export const flockTexts = { ar: texts(dictionaries.ar), fr: texts(dictionaries.fr) };

/** A devhost with a new farm set up in the language, in the shared browser. */
export async function flockApp(browser, lang, farmName) {
  const app = await startApp(browser);
  await pickerInLanguage(app.page, lang);
  await newFarm(app.page, lang, farmName);
  return app;
}

/** Opens a flock page by its menu entry and waits for its heading. */
export async function openPage(page, lang, key) {
  await page.locator('nav.nav').getByRole('button', { name: flockTexts[lang].nav[key] }).click();
  await page.locator('nav.nav [aria-current=page]', { hasText: flockTexts[lang].nav[key] }).waitFor();
}

/** Waits for a toast of the kind with exactly the text. */
export function toast(page, kind, text) {
  return page.locator(`.toasts .toast.${kind}`, { hasText: text }).first().waitFor();
}

/** The texts of the first cell of each body row of the page's main table. */
export function firstCells(page, table = '.card table.table') {
  return page.locator(`${table} > tbody > tr:not(.spacer) > td:first-child`).allTextContents();
}

/** Today as the local date text the pages use. */
export function localDay(offsetDays = 0) {
  const d = new Date();
  d.setDate(d.getDate() + offsetDays);
  return d.toLocaleDateString('sv-SE');
}
