import { describe, expect, it } from 'vitest';
import { assessEwe, type EweAssessment, type EweFigures } from './eweAssessment';

const day = '2025-01-15';

function ewe(figures: Partial<EweFigures>): EweFigures {
  return {
    birth_date: null,
    entry_date: '2020-01-01',
    first_lambing: null,
    last_lambing: null,
    lambings: 0,
    born_alive: 0,
    stillborn: 0,
    born_dead: 0,
    ...figures,
  };
}

type Expected = Pick<EweAssessment, 'verdict' | 'score' | 'reasons'> & Partial<EweAssessment>;

describe('assessEwe at 2025-01-15 with adults from 12 months', () => {
  it.each<[string, Partial<EweFigures>, Expected]>([
    [
      'a prolific, regular ewe is a star',
      { birth_date: '2020-03-01', entry_date: '2020-03-01', first_lambing: '2021-05-01', last_lambing: '2024-10-01', lambings: 3, born_alive: 5 },
      {
        verdict: 'star',
        score: 3,
        reasons: [{ code: 'r_twins', value: '1.7' }, { code: 'r_no_losses' }, { code: 'r_regular' }],
        daysOpen: 106,
        ageYears: 4,
      },
    ],
    [
      'a young ewe not yet judged is new',
      { birth_date: '2023-06-01', entry_date: '2023-06-01' },
      { verdict: 'new', score: 0, reasons: [{ code: 'r_new', value: 229 }], daysOpen: null, litter: null },
    ],
    [
      'a ewe adult only after the day is new with 0 days',
      { birth_date: '2024-06-01', entry_date: '2024-06-01' },
      { verdict: 'new', score: 0, reasons: [{ code: 'r_new', value: 0 }] },
    ],
    [
      'a ewe bought long ago that never lambed draws one bad point',
      { entry_date: '2023-12-01' },
      { verdict: 'watch', score: -1, reasons: [{ code: 'r_never', value: 14 }], daysOpen: 411 },
    ],
    [
      'a ewe that never lambed in 600 days must be replaced',
      { entry_date: '2023-05-25' },
      { verdict: 'replace', score: -2, reasons: [{ code: 'r_never', value: 20 }], daysOpen: 601 },
    ],
    ['a ewe judged on exactly her 365th day is kept', { entry_date: '2024-01-16' }, { verdict: 'keep', score: 0, reasons: [], daysOpen: 365 }],
    [
      'an old regular ewe is watched',
      { birth_date: '2017-10-01', entry_date: '2018-01-01', first_lambing: '2019-01-01', last_lambing: '2024-12-01', lambings: 5, born_alive: 5, stillborn: 1 },
      { verdict: 'watch', score: 0, reasons: [{ code: 'r_old', value: 7 }, { code: 'r_regular' }], ageYears: 7 },
    ],
    [
      'a long-open ewe with losses is replaced',
      { birth_date: '2020-01-01', entry_date: '2020-01-01', first_lambing: '2022-01-01', last_lambing: '2023-06-01', lambings: 2, born_alive: 2, stillborn: 1, born_dead: 1 },
      { verdict: 'replace', score: -3, reasons: [{ code: 'r_open_long', value: 20 }, { code: 'r_losses', value: 67 }], daysOpen: 594 },
    ],
    [
      'a ewe open 400 days with small litters is replaced',
      { birth_date: '2019-01-01', entry_date: '2019-01-01', first_lambing: '2020-03-01', last_lambing: '2023-12-11', lambings: 3, born_alive: 2 },
      {
        verdict: 'replace',
        score: -1,
        reasons: [{ code: 'r_open', value: 13 }, { code: 'r_low_litter', value: '0.7' }, { code: 'r_no_losses' }],
        daysOpen: 401,
      },
    ],
    [
      'an eight-year-old ewe must be replaced whatever her record',
      { birth_date: '2017-01-15', entry_date: '2017-01-15', first_lambing: '2018-01-15', last_lambing: '2024-12-15', lambings: 6, born_alive: 12 },
      { verdict: 'replace', score: 1, reasons: [{ code: 'r_twins', value: '2.0' }, { code: 'r_no_losses' }, { code: 'r_too_old', value: 8 }, { code: 'r_regular' }] },
    ],
    [
      'an early first lambing starts the judgement',
      { birth_date: '2024-01-01', entry_date: '2024-01-01', first_lambing: '2024-10-01', last_lambing: '2024-10-01', lambings: 1, born_alive: 1 },
      { verdict: 'keep', score: 1, reasons: [{ code: 'r_regular' }], daysOpen: 106, litter: 1, lossRate: 0 },
    ],
    [
      'two good points without twins keep a ewe',
      { entry_date: '2015-01-01', first_lambing: '2016-01-01', last_lambing: '2024-12-01', lambings: 20, born_alive: 29 },
      { verdict: 'keep', score: 2, reasons: [{ code: 'r_no_losses' }, { code: 'r_regular' }], litter: 1.45 },
    ],
  ])('%s', (_name, figures, expected) => {
    expect(assessEwe(ewe(figures), 12, day)).toMatchObject(expected);
  });

  it('writes a halfway litter with the larger decimal', () => {
    // 1.45 lambs per lambing is below the twins threshold; 1.55 is above and shows as 1.6.
    const result = assessEwe(ewe({ entry_date: '2015-01-01', last_lambing: '2024-12-01', lambings: 20, born_alive: 31 }), 12, day);
    expect(result.reasons[0]).toEqual({ code: 'r_twins', value: '1.6' });
  });
});
