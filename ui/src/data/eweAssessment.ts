// The ewe verdict: good and bad points from lambing regularity, litter size,
// lamb losses and age, with fixed thresholds.
import { addDays, ageInMonths, daysBetween, today } from './dates';
import { oneDecimal, roundHalfUp } from './input';

export const eweThresholds = Object.freeze({
  maxDaysOpen: 365,
  replaceDaysOpen: 540,
  goodLitter: 1.5,
  lowLitter: 1,
  maxLambLoss: 0.3,
  oldYears: 7,
  replaceYears: 8,
  minDaysToJudge: 365,
});

export interface EweFigures {
  birth_date: string | null;
  entry_date: string;
  first_lambing: string | null;
  last_lambing: string | null;
  lambings: number;
  born_alive: number;
  stillborn: number;
  /**
   * Her offspring born on the farm whose status is 'dead'. Lambs bought at
   * foot with her are not among her lambings, so they never count as her losses.
   */
  born_dead: number;
}

export type EweVerdict = 'new' | 'replace' | 'watch' | 'keep' | 'star';

export type EweReasonCode =
  | 'r_new'
  | 'r_open_long'
  | 'r_open'
  | 'r_never'
  | 'r_twins'
  | 'r_low_litter'
  | 'r_losses'
  | 'r_no_losses'
  | 'r_too_old'
  | 'r_old'
  | 'r_regular';

export interface EweReason {
  code: EweReasonCode;
  value?: number | string;
}

export interface EweAssessment {
  verdict: EweVerdict;
  score: number;
  reasons: EweReason[];
  litter: number | null;
  lossRate: number | null;
  daysOpen: number | null;
  ageYears: number | null;
}

const MONTH_DAYS = 30.4;

export function assessEwe(e: EweFigures, adultAgeMonths: number, day: string = today()): EweAssessment {
  const t = eweThresholds;
  const months = ageInMonths(e.birth_date, day);
  const ageYears = months === null ? null : Math.floor(months / 12);

  const adultFrom = e.birth_date ? addDays(e.birth_date, roundHalfUp(adultAgeMonths * MONTH_DAYS)) : e.entry_date;
  const start =
    e.first_lambing && e.first_lambing < adultFrom
      ? e.first_lambing
      : adultFrom > e.entry_date
        ? adultFrom
        : e.entry_date;
  const judged = daysBetween(start, day);
  const daysOpen = e.last_lambing ? daysBetween(e.last_lambing, day) : judged > 0 ? judged : null;

  const litter = e.lambings > 0 ? e.born_alive / e.lambings : null;
  const lambs = e.born_alive + e.stillborn;
  const lossRate = lambs > 0 ? (e.stillborn + e.born_dead) / lambs : null;

  if (e.lambings === 0 && judged < t.minDaysToJudge) {
    return {
      verdict: 'new',
      score: 0,
      reasons: [{ code: 'r_new', value: Math.max(0, judged) }],
      litter,
      lossRate,
      daysOpen: null,
      ageYears,
    };
  }

  let bad = 0;
  let good = 0;
  let mustReplace = false;
  const reasons: EweReason[] = [];
  const hasLambed = e.lambings > 0;

  if (daysOpen !== null && daysOpen > t.replaceDaysOpen) {
    bad += 2;
    mustReplace = true;
    reasons.push({ code: hasLambed ? 'r_open_long' : 'r_never', value: roundHalfUp(daysOpen / MONTH_DAYS) });
  } else if (daysOpen !== null && daysOpen > t.maxDaysOpen) {
    bad += 1;
    reasons.push({ code: hasLambed ? 'r_open' : 'r_never', value: roundHalfUp(daysOpen / MONTH_DAYS) });
  }

  if (litter !== null && litter >= t.goodLitter) {
    good += 1;
    reasons.push({ code: 'r_twins', value: oneDecimal(litter) });
  } else if (litter !== null && litter < t.lowLitter && e.lambings >= 2) {
    bad += 1;
    reasons.push({ code: 'r_low_litter', value: oneDecimal(litter) });
  }

  if (lossRate !== null && lambs >= 2 && lossRate > t.maxLambLoss) {
    bad += 1;
    reasons.push({ code: 'r_losses', value: roundHalfUp(lossRate * 100) });
  } else if (lossRate !== null && lambs >= 2 && lossRate === 0) {
    good += 1;
    reasons.push({ code: 'r_no_losses' });
  }

  if (ageYears !== null && ageYears >= t.replaceYears) {
    bad += 2;
    mustReplace = true;
    reasons.push({ code: 'r_too_old', value: ageYears });
  } else if (ageYears !== null && ageYears >= t.oldYears) {
    bad += 1;
    reasons.push({ code: 'r_old', value: ageYears });
  }

  if (e.lambings >= 1 && daysOpen !== null && daysOpen <= t.maxDaysOpen) {
    good += 1;
    reasons.push({ code: 'r_regular' });
  }

  let verdict: EweVerdict;
  if (mustReplace || bad >= 2) verdict = 'replace';
  else if (bad === 1) verdict = 'watch';
  else if (good >= 2 && litter !== null && litter >= t.goodLitter) verdict = 'star';
  else verdict = 'keep';

  return { verdict, score: good - bad, reasons, litter, lossRate, daysOpen, ageYears };
}
