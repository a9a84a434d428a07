// Texts and steps of the flock journeys (animals, zones, buying, ewe ranking)
// in each language; elements are found by role and accessible name.
import { newFarm, pickerInLanguage, startApp } from './steps.mjs';

export const flockTexts = {
  ar: {
    nav: { animals: 'القطيع', zones: 'المناطق', buy: 'الشراء', ewes: 'مردودية النعاج' },
    addAnimal: '+ إضافة حيوان موجود',
    buyButton: '🛒 الشراء',
    count: 'العدد',
    save: 'حفظ',
    cancel: 'إلغاء',
    delete: 'حذف',
    saved: 'تم الحفظ',
    sex: 'الجنس',
    male: '♂ ذكر',
    breeder: '🐏 كبش للتلقيح',
    zone: 'المنطقة',
    status: 'الحالة',
    category: 'الصنف',
    all: 'الكل',
    sold: 'مبيوع',
    ram: 'كبش',
    ewe: 'نعجة',
    noAnimals: 'لا توجد حيوانات. أضف قطيعك.',
    noZone: 'بدون منطقة',
    earTag: 'رقم الحلقة',
    animalCard: 'بطاقة الحيوان',
    edit: '✏️ تعديل',
    name: 'الاسم',
    notes: 'ملاحظات',
    errEarTagGroup: 'لا يوجد رقم حلقة لمجموعة: أضفه بعد ذلك لكل حيوان',
    newZone: '+ منطقة جديدة',
    zoneName: 'اسم المنطقة',
    capacity: 'السعة (رأس)',
    moveHere: '⇄ النقل إلى هنا',
    selectAll: 'اختيار الكل',
    heads: 'رأس',
    showAnimals: '🐑 عرض الحيوانات',
    moved: 'تم النقل',
    errNameTaken: 'هذا الاسم موجود من قبل',
    fromZone: 'من',
    ewePerf: '🏆 مردودية النعاج',
    print: '🖨 طباعة',
    groupByBreed: 'التجميع حسب السلالة',
    active: 'في القطيع',
    balance: 'الحصيلة',
    code: 'النعجة',
    replace: '🔄 يجب تعويضها',
    buyTitle: '🛒 شراء نعجة / حيوان',
    totalPrice: 'الثمن الإجمالي (DH)',
    withLamb: '🍼 اشتُريت مع خروفها',
    addLamb: '+ إضافة خروف',
    lambAge: 'عمر الخروف (بالأيام)',
    lamb: 'الخروف',
    buyDone: 'تم تسجيل الشراء',
    date: 'التاريخ',
    errFutureDate: 'لا يمكن أن يكون التاريخ في المستقبل',
  },
  fr: {
    nav: { animals: 'Troupeau', zones: 'Zones', buy: 'Achat', ewes: 'Performance des brebis' },
    addAnimal: '+ Ajouter un animal existant',
    buyButton: '🛒 Achat',
    count: 'Nombre',
    save: 'Enregistrer',
    cancel: 'Annuler',
    delete: 'Supprimer',
    saved: 'Enregistré',
    sex: 'Sexe',
    male: '♂ Mâle',
    breeder: '🐏 Bélier reproducteur',
    zone: 'Zone',
    status: 'Statut',
    category: 'Catégorie',
    all: 'Tous',
    sold: 'Vendu',
    ram: 'Bélier',
    ewe: 'Brebis',
    noAnimals: 'Aucun animal. Ajoutez votre troupeau.',
    noZone: 'Sans zone',
    earTag: 'N° de boucle',
    animalCard: "Fiche de l'animal",
    edit: '✏️ Modifier',
    name: 'Nom',
    notes: 'Notes',
    errEarTagGroup: 'Pas de n° de boucle pour un groupe : ajoutez-le ensuite à chaque animal',
    newZone: '+ Nouvelle zone',
    zoneName: 'Nom de la zone',
    capacity: 'Capacité (têtes)',
    moveHere: '⇄ Déplacer ici',
    selectAll: 'Tout choisir',
    heads: 'têtes',
    showAnimals: '🐑 Voir les animaux',
    moved: 'Déplacé',
    errNameTaken: 'Ce nom existe déjà',
    fromZone: 'Depuis',
    ewePerf: '🏆 Performance des brebis',
    print: '🖨 Imprimer',
    groupByBreed: 'Grouper par race',
    active: 'Actif',
    balance: 'Bilan',
    code: 'Brebis',
    replace: '🔄 À remplacer',
    buyTitle: "🛒 Achat d'une brebis / d'un animal",
    totalPrice: 'Prix total (DH)',
    withLamb: '🍼 Achetée avec son agneau',
    addLamb: '+ Ajouter un agneau',
    lambAge: "Âge de l'agneau (jours)",
    lamb: 'Agneau',
    buyDone: 'Achat enregistré',
    date: 'Date',
    errFutureDate: 'La date ne peut pas être dans le futur',
  },
};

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
