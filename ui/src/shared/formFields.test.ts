// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { errorText } from './i18n/errorText';
import { translator } from './i18n/translator';
import { fieldReader, FieldRefusal } from './formFields';

const fr = translator('fr');
const ar = translator('ar');
const read = fieldReader(null);
const spec = { name: 'amount', label: 'Montant' };

/** The refusal a read throws, or the value it gives. */
function outcome(call: () => unknown): unknown {
  try {
    return call();
  } catch (error) {
    if (error instanceof FieldRefusal) return error;
    throw error;
  }
}

describe('a money field', () => {
  it.each([
    ['450,50', 450.5],
    ['1 500,50', 1500.5],
    ['1500', 1500],
    ['1,5', 1.5],
    ['0,05', 0.05],
    ['٧٥٠٫٢٥', 750.25],
    // A minus before nothing: 0 itself, written "0" and never "-0".
    ['-0', 0],
    ['-0,00', 0],
  ])('reads %j as %s', (text, value) => {
    expect(Object.is(read.money(text, spec), value)).toBe(true);
  });

  // "-0" is refused wherever 0 is, with the same words.
  it.each(['0', '-0', '-0,00'])('refuses %j where 0 is refused', (text) => {
    expect(errorText(outcome(() => read.money(text, { ...spec, min: 0.01 })), fr)).toBe('« Montant » : au moins \u20660,01\u2069');
  });

  // One mark with three digits after it may be a thousands mark: never guessed.
  it.each([
    ['1.500', '« Montant » : « 1.500 » peut se lire de deux façons ; écrivez « 1500 » ou « 1,5 »'],
    ['2,250', '« Montant » : « 2,250 » peut se lire de deux façons ; écrivez « 2250 » ou « 2,25 »'],
    ['12.000', '« Montant » : « 12.000 » peut se lire de deux façons ; écrivez « 12000 » ou « 12 »'],
    ['450,555', '« Montant » : deux chiffres après la virgule au plus (exemple : 1500,50)'],
    ['1 500,505', '« Montant » : deux chiffres après la virgule au plus (exemple : 1500,50)'],
    ['1500.125', '« Montant » : deux chiffres après la virgule au plus (exemple : 1500,50)'],
  ])('refuses %j', (text, message) => {
    expect(errorText(outcome(() => read.money(text, spec)), fr)).toBe(message);
  });

});

// Weights, quantities, rates and counts read a lone thousands-like mark as the money fields do.
describe('a quantity or count field', () => {
  const kg = { name: 'kgPerUnit', label: 'Kg par unité' };
  it.each([
    ['decimal', '3,538', 3.538],
    ['decimal', '0,125', 0.125],
    ['decimal', '0,500', 0.5],
    ['decimal', '1,5', 1.5],
    ['decimal', '1 500', 1500],
    ['decimal', '1500,250', 1500.25],
    ['whole', '1 000', 1000],
  ] as const)('%s reads %j as %s', (kind, text, value) => {
    expect(read[kind](text, kg)).toBe(value);
  });

  it.each([
    ['decimal', '1.500', '« Kg par unité » : « 1.500 » peut se lire de deux façons ; écrivez « 1500 » ou « 1,5 »'],
    ['decimal', '1,500', '« Kg par unité » : « 1,500 » peut se lire de deux façons ; écrivez « 1500 » ou « 1,5 »'],
    ['decimal', '2.250', '« Kg par unité » : « 2.250 » peut se lire de deux façons ; écrivez « 2250 » ou « 2,25 »'],
    ['decimal', '12.000', '« Kg par unité » : « 12.000 » peut se lire de deux façons ; écrivez « 12000 » ou « 12 »'],
    ['whole', '1.000', '« Kg par unité » : « 1.000 » peut se lire de deux façons ; écrivez « 1000 » ou « 1 »'],
    ['whole', '1.500', '« Kg par unité » : « 1.500 » peut se lire de deux façons ; écrivez « 1500 » ou « 1,5 »'],
    // The sign typed stays in both readings.
    ['decimal', '-1.500', '« Kg par unité » : « -1.500 » peut se lire de deux façons ; écrivez « -1500 » ou « -1,5 »'],
  ] as const)('%s refuses %j', (kind, text, message) => {
    expect(errorText(outcome(() => read[kind](text, kg)), fr)).toBe(message);
  });

  it('words the refusal in Arabic', () => {
    expect(errorText(outcome(() => read.decimal('1.500', { ...kg, label: 'كلغ في الوحدة' })), ar)).toBe(
      '«كلغ في الوحدة»: «1.500» يمكن أن يُقرأ بطريقتين؛ اكتب «1500» أو «1,5»',
    );
  });
});

describe('limits in a refusal', () => {
  it.each([
    [() => read.money('0', { ...spec, min: 0.01 }), fr, '« Montant » : au moins \u20660,01\u2069'],
    [() => read.whole('1e13', { ...spec, min: 1 }), fr, '« Montant » : nombre illisible (exemple : 1500,50)'],
    [() => read.whole('10000000000000', { ...spec, min: 1 }), fr, '« Montant » : au plus \u20661\u202f000\u202f000\u202f000\u202f000\u2069'],
    [() => read.whole('10000000000000', { ...spec, min: 1 }), ar, '«Montant»: على الأكثر \u20661\u202f000\u202f000\u202f000\u202f000\u2069'],
  ])('are written as the program writes figures (%#)', (call, t, message) => {
    expect(errorText(outcome(call), t)).toBe(message);
  });
});

describe('a date field', () => {
  const day = { name: 'date', label: 'Date', latest: '2026-12-17' };
  it.each([
    ['2025-03-15', '2025-03-15'],
    ['1900-01-01', '1900-01-01'],
    // Typed "15/03/25", "1/1/0", "2025-03-15" and a future day into the engines' date fields.
    ['0025-03-15', '« Date » : l\'année commence à 1900 ; écrivez-la en entier (exemple : 15/03/2025)'],
    ['0001-01-01', '« Date » : l\'année commence à 1900 ; écrivez-la en entier (exemple : 15/03/2025)'],
    ['0015-03-25', '« Date » : l\'année commence à 1900 ; écrivez-la en entier (exemple : 15/03/2025)'],
    ['1218-02-02', '« Date » : l\'année commence à 1900 ; écrivez-la en entier (exemple : 15/03/2025)'],
    ['1899-12-31', '« Date » : l\'année commence à 1900 ; écrivez-la en entier (exemple : 15/03/2025)'],
    ['2025-02-31', '« Date » : ce jour n\'existe pas dans le calendrier'],
    ['2026-12-18', '« Date » : la date ne peut pas être après aujourd\'hui'],
    ['', '« Date » : champ obligatoire'],
  ])('%j', (text, expected) => {
    const result = outcome(() => read.date(text, day));
    expect(typeof result === 'string' ? result : errorText(result, fr)).toBe(expected);
  });

  it('calls a day its engine could not read no real day, not an empty field', () => {
    const form = document.createElement('form');
    form.innerHTML = '<input type="date" name="date">';
    const input = form.querySelector('input')!;
    Object.defineProperty(input, 'validity', { value: { badInput: true } });
    expect(errorText(outcome(() => fieldReader(form).date('', day)), fr)).toBe('« Date » : ce jour n\'existe pas dans le calendrier');
    // The form may still hold the day typed before.
    expect(errorText(outcome(() => fieldReader(form).date('2025-03-15', day)), fr)).toBe('« Date » : ce jour n\'existe pas dans le calendrier');
  });
});

// An edit form fills a field with the stored figure whole; while the field
// still shows it so, the stored figure goes back exactly as it was.
describe('a field filled with a stored figure', () => {
  it.each([
    ['decimal', 3.538, '3,538', 3.538],
    ['decimal', 0.125, '0,125', 0.125],
    ['decimal', 3.538061778061092, '3,53806177806109', 3.538061778061092],
    ['decimal', 0.1 + 0.2, '0,3', 0.1 + 0.2],
    ['money', 1234.567, '1234,567', 1234.567],
    ['money', 1500, '1500', 1500],
    ['decimal', 3.538, '3,54', 3.54],
    ['decimal', 3.538, '3,5', 3.5],
    ['decimal', 0.125, '', null],
  ] as const)('a %s stored as %s, showing %j, reads back %s', (kind, stored, text, value) => {
    expect(read[kind](text, { ...spec, stored })).toBe(value);
  });

  it('refuses what replaced the stored figure as any typed text', () => {
    expect(errorText(outcome(() => read.money('1.500', { ...spec, stored: 1234.567 })), fr)).toBe(
      '« Montant » : « 1.500 » peut se lire de deux façons ; écrivez « 1500 » ou « 1,5 »',
    );
  });
});
